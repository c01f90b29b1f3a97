# The Debian package: `cpack` in the build folder packs the installed tree under /usr into
# brenvik-account_<version>_<arch>.deb. dpkg-shlibdeps (dpkg-dev) names the libraries the
# programs link; the Qt platform plugins are loaded at run time, so no library names them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BRENVIK_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The Brenvik Account developers")
set(CPACK_PACKAGE_CONTACT "The Brenvik Account developers <support@brenvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bookkeeping for a small business")
# Lines of at most 79 characters, as the package description wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "Brenvik Account keeps the general ledger of a small business in one SQLite
file on your own computer. Post transactions as single lines or as balanced
pairs against cash, the bank or the sales and purchase daybooks, correct and
delete them, and see at once which dates do not balance.

It also keeps the chart of accounts, the store's details and the users who may
log in; shows a ledger account with brought-forward and running balances;
reconciles the bank month by month; and makes the trial balance, income
statement and balance sheet for any period of whole months, saved as
spreadsheet workbooks.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as the archive wants them, whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.brenvik.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The README's backup of a running ledger uses the sqlite3 shell.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sqlite3")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
