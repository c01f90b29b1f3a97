#pragma once

#include <array>

/// The ledger file as bookinit makes it and the program opens it: its name, how its commits are
/// made durable, and the names of the tables and indexes bookinit makes in it. The totals'
/// tables and triggers are the totals' own (totals.h and totals::layout()).
namespace ledgerfile {

/// The file, relative to the working directory of whichever program opens it.
inline constexpr const char *kName = "brenvik.db";

/// A commit deletes the rollback journal; EXTRA also syncs the folder after that delete, so a
/// confirmed change survives a power cut. FULL leaves the journal's name on the disk until the
/// system writes the folder back, and after a power cut before that the next opening rolls
/// the change back.
inline constexpr const char *kDurableCommit = "PRAGMA synchronous = EXTRA";

/// The ledger's own tables: a file with none of them is not a ledger, a copy without all of
/// them cannot be restored.
inline constexpr std::array<const char *, 4> kLedgerTables{"storeinfo", "chartac", "gl_tran",
                                                           "user"};

/// The indexes on gl_tran. The latest-lines list, the balance caption and the unbalanced-date
/// check read the date index alone; every per-account sum of the ledger and the statements reads
/// the account index; the bank reconciliation's outstanding lines read the uncleared one, which
/// holds the columns it lists, so that no line is looked up in the table.
inline constexpr const char *kDateIndex = "gl_tran_date_amount";
inline constexpr const char *kAccountIndex = "gl_tran_ac_date_amount";
inline constexpr const char *kUnclearedIndex = "gl_tran_ac_uncleared_lines";
inline constexpr std::array<const char *, 3> kGlTranIndexes{kDateIndex, kAccountIndex,
                                                            kUnclearedIndex};
/// Indexes of older files that one above replaces, dropped in the same change that makes their
/// replacement: the uncleared lines by account and date alone.
inline constexpr std::array<const char *, 1> kRetiredGlTranIndexes{"gl_tran_ac_uncleared"};

/// The imported bank statements: the lines imported, their index, the CSV column mappings.
inline constexpr const char *kBankImport = "bank_import";
inline constexpr const char *kBankImportIndex = "bank_import_ref";
inline constexpr const char *kBankCsvMapping = "bank_csv_mapping";
inline constexpr std::array<const char *, 3> kBankImportObjects{kBankImport, kBankImportIndex,
                                                                kBankCsvMapping};

} // namespace ledgerfile
