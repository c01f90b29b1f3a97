#include "bankfile.h"

#include "bankfile_text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QXmlStreamReader>

namespace bankfile {

namespace {

constexpr std::size_t kSniffBytes = 64 * 1024;

bool startsWith(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i])
      return false;
  }
  return true;
}

std::string fileHash(QFile &f) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  f.seek(0);
  if (!hash.addData(&f))
    throw ReadError("the file " + f.fileName().toStdString() + " cannot be read");
  return hash.result().toHex().toStdString();
}

} // namespace

Format sniff(const std::string &bytes) {
  if (bytes.find('\0') != std::string::npos)
    throw ReadError("the file is not a text file (it holds NUL bytes)");
  std::string_view s(bytes);
  if (s.substr(0, 3) == "\xEF\xBB\xBF")
    s.remove_prefix(3);
  s = text::trimmed(s);
  if (s.empty())
    throw ReadError("the file is empty");
  if (startsWith(s, "OFXHEADER:") || startsWith(s, "<OFX") || startsWith(s, "<?OFX"))
    return Format::Ofx;
  if (s.front() != '<')
    return Format::Csv;
  // An XML file: OFX 2 announces itself in a processing instruction, camt.053 by the root.
  QXmlStreamReader x(QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())));
  while (!x.atEnd()) {
    const QXmlStreamReader::TokenType t = x.readNext();
    if (t == QXmlStreamReader::ProcessingInstruction &&
        x.processingInstructionTarget().compare(u"OFX", Qt::CaseInsensitive) == 0)
      return Format::Ofx;
    if (t == QXmlStreamReader::StartElement) {
      if (x.name().compare(u"OFX", Qt::CaseInsensitive) == 0)
        return Format::Ofx;
      if (x.name() == u"Document" &&
          x.namespaceUri().startsWith(u"urn:iso:std:iso:20022:tech:xsd:camt.053."))
        return Format::Camt053;
      throw ReadError("the file is XML but neither OFX nor a camt.053 statement (its root is " +
                      x.name().toString().toStdString() + ")");
    }
  }
  if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError)
    throw ReadError("line " + std::to_string(x.lineNumber()) + ": " +
                    x.errorString().toStdString());
  throw ReadError("the file is neither OFX, camt.053 nor CSV");
}

Statement read(const std::string &path, const std::optional<CsvMapping> &mapping,
               const Tick &tick) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly))
    throw ReadError("the file " + path + " cannot be opened: " + f.errorString().toStdString());
  const QByteArray head = f.peek(kSniffBytes);
  switch (sniff(head.toStdString())) {
  case Format::Ofx: f.close(); return readOfx(path, tick);
  case Format::Camt053: {
    Statement st = detail::readCamt(f, tick);
    st.fileHash = fileHash(f);
    return st;
  }
  case Format::Csv: break;
  }
  std::string bytes(static_cast<std::size_t>(f.size()), '\0');
  if (f.read(bytes.data(), f.size()) != f.size())
    throw ReadError("the file " + path + " cannot be read: " + f.errorString().toStdString());
  return detail::readCsv(bytes, mapping, tick);
}

} // namespace bankfile
