#include "omm/document_form.h"

#include "omm/omm_object.h"

namespace tle::omm {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view skipSpace(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  return text;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The equals sign must lie within the block: a text that ends after the keyword or its blanks is
// not KVN.
bool isKvn(std::string_view text) {
  constexpr std::string_view first = "CCSDS_OMM_VERS";
  if (!startsWith(text, first)) return false;
  text.remove_prefix(first.size());
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return !text.empty() && text.front() == '=';
}

// A header whose line goes on beyond the bytes looked at is judged by its
// names so far: its keyword columns may stand anywhere after them.
bool isCsvHeader(std::string_view text) {
  int names = 0;
  bool keyword = false;
  bool lineEnded = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const bool quoted = text[at] == '"';
    if (quoted) ++at;
    const std::size_t begin = at;
    while (at < text.size() && isNameChar(text[at])) ++at;
    const std::string_view name = text.substr(begin, at - begin);
    if (quoted) {
      if (at == text.size()) break;  // cut off by the end of the block
      if (text[at] != '"') return false;
      ++at;
    }
    if (at == text.size()) break;  // the name may go on beyond the block
    const char after = text[at];
    if (after != ',' && after != '\r' && after != '\n') return false;
    if (name.empty()) return false;
    ++names;
    keyword = keyword || keywordNamed(name).has_value();
    if (after != ',') {
      lineEnded = true;
      break;
    }
    ++at;
  }
  return names >= 2 && (keyword || !lineEnded);
}

// Byte-order marks, blanks, TABs and line ends.
std::string_view skipMarksAndSpace(std::string_view text) {
  for (;;) {
    text = skipSpace(text);
    if (!startsWith(text, "\xEF\xBB\xBF")) return text;
    text.remove_prefix(3);
  }
}

}  // namespace

DocumentForm documentForm(std::string_view firstBytes) {
  const std::string_view text = skipMarksAndSpace(firstBytes);
  if (startsWith(text, "<?xml") || startsWith(text, "<ndm") || startsWith(text, "<omm") || startsWith(text, "<!--"))
    return DocumentForm::xml;
  if (!text.empty() && (text.front() == '[' || text.front() == '{')) {
    const char open = text.front();
    const std::string_view rest = skipSpace(text.substr(1));
    if (!rest.empty() && ((open == '[' && (rest.front() == '{' || rest.front() == ']')) ||
                          (open == '{' && (rest.front() == '"' || rest.front() == '}'))))
      return DocumentForm::json;
  }
  if (isKvn(text)) return DocumentForm::kvn;
  if (isCsvHeader(text)) return DocumentForm::csv;
  return DocumentForm::twoLineSets;
}

std::string_view formName(DocumentForm form) {
  switch (form) {
    case DocumentForm::csv:
      return "CSV";
    case DocumentForm::xml:
      return "XML";
    case DocumentForm::json:
      return "JSON";
    case DocumentForm::kvn:
      return "KVN";
    case DocumentForm::twoLineSets:
      break;
  }
  return "two-line sets";
}

}  // namespace tle::omm
