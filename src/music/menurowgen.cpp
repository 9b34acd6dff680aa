// menurowgen: build-time generator of the compiled-in menu row table. Reads the row list (one
// line per row: type|member or scroll text file|text of exactly 20 characters; lines starting
// with "#" are comments) and the scroll text files it names, and writes a C++ source defining
// menuRows. Any missing or malformed input ends it with exit code 1 and a message naming the file.
// Usage: menurowgen ROWS SCROLLDIR OUT
// Needs: the C++ standard library only.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#define ROW_COUNT 115
#define ROW_TEXT_WIDTH 20

// One parsed row.
struct GenRow {
  int type;
  std::string text;
  std::string member;  // tune rows
  std::string scroll;  // scroll rows: the text itself
};

// Where a list line comes from, for the file half of a row and its messages.
struct RowSource {
  const std::string& list;
  int lineNo;
  const std::string& scrollDir;
};

// What a row type's file field holds: a reader for it, by type number.
struct RowKind {
  const char* keyword;
  bool (*readFile)(const RowSource& at, const std::string& file, GenRow* row);
};

static bool ReadNoFile(const RowSource& at, const std::string& file, GenRow* row);
static bool ReadTuneMember(const RowSource& at, const std::string& file, GenRow* row);
static bool ReadScrollFile(const RowSource& at, const std::string& file, GenRow* row);

static const RowKind rowKinds[] = {
    {"text", ReadNoFile},
    {"tune", ReadTuneMember},
    {"scroll", ReadScrollFile},
};
static const char* const tuneExtensions[] = {".xm", ".mod", ".it"};

static bool Fail(const std::string& file, int line, const std::string& why) {
  if (line > 0) {
    std::fprintf(stderr, "menurowgen: %s:%d: %s\n", file.c_str(), line, why.c_str());
  } else {
    std::fprintf(stderr, "menurowgen: %s: %s\n", file.c_str(), why.c_str());
  }
  return false;
}

static bool ReadWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

static void StripLineEnd(std::string* s) {
  while (!s->empty() && (s->back() == '\n' || s->back() == '\r')) s->pop_back();
}

static bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

static int TypeOf(const std::string& keyword) {
  for (int t = 0; t < (int)(sizeof rowKinds / sizeof rowKinds[0]); t++) {
    if (keyword == rowKinds[t].keyword) return t;
  }
  return -1;
}

static bool IsTuneMember(const std::string& name) {
  if (name.compare(0, 3, "xm\\") != 0 || name.size() <= 3) return false;
  for (const char* ext : tuneExtensions) {
    if (EndsWith(name, ext) && name.size() > 3 + std::strlen(ext)) return true;
  }
  return false;
}

static bool PrintableLine(const std::string& s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

static bool ReadNoFile(const RowSource& at, const std::string& file, GenRow*) {
  return file == "-" || Fail(at.list, at.lineNo, "text rows name no file ('-')");
}

static bool ReadTuneMember(const RowSource& at, const std::string& file, GenRow* row) {
  if (!IsTuneMember(file)) return Fail(at.list, at.lineNo, "tune member must be xm\\NAME.xm|.mod|.it");
  row->member = file;
  return true;
}

// The scroll text is read from the scroll folder.
static bool ReadScrollFile(const RowSource& at, const std::string& file, GenRow* row) {
  if (file.empty() || file.find('/') != std::string::npos) {
    return Fail(at.list, at.lineNo, "scroll rows name a file of the scroll folder");
  }
  std::string path = at.scrollDir + "/" + file;
  if (!ReadWhole(path, &row->scroll)) return Fail(path, 0, "cannot read scroll text");
  StripLineEnd(&row->scroll);
  if (row->scroll.empty() || !PrintableLine(row->scroll)) {
    return Fail(path, 0, "scroll text must be one non-empty line of printable characters");
  }
  return true;
}

// Parses one list line into `row`.
static bool ParseRow(const RowSource& at, const std::string& line, GenRow* row) {
  size_t a = line.find('|');
  size_t b = a == std::string::npos ? a : line.find('|', a + 1);
  if (b == std::string::npos) return Fail(at.list, at.lineNo, "expected type|file|text");
  row->type = TypeOf(line.substr(0, a));
  row->text = line.substr(b + 1);
  if (row->type < 0) return Fail(at.list, at.lineNo, "unknown row type '" + line.substr(0, a) + "'");
  if (row->text.size() != ROW_TEXT_WIDTH || !PrintableLine(row->text)) {
    return Fail(at.list, at.lineNo, "row text must be exactly 20 printable characters");
  }
  return rowKinds[row->type].readFile(at, line.substr(a + 1, b - a - 1), row);
}

static bool ReadRows(const std::string& list, const std::string& scrollDir,
                     std::vector<GenRow>* rows) {
  std::string whole;
  if (!ReadWhole(list, &whole)) return Fail(list, 0, "cannot read the row list");
  std::istringstream in(whole);
  std::string line;
  for (int lineNo = 1; std::getline(in, line); lineNo++) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    GenRow row;
    if (!ParseRow(RowSource{list, lineNo, scrollDir}, line, &row)) return false;
    rows->push_back(row);
  }
  if (rows->size() != ROW_COUNT) {
    return Fail(list, 0, "holds " + std::to_string(rows->size()) + " rows, not 115");
  }
  return true;
}

// A C++ string literal for printable ASCII text.
static std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
    if (c == '?') out += "\"\"";  // keeps "??" sequences from reading as trigraphs
  }
  return out + "\"";
}

static std::string OptionalLiteral(const std::string& s) {
  return s.empty() ? "nullptr" : Literal(s);
}

static bool WriteSource(const std::string& path, const std::vector<GenRow>& rows) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "// Generated by menurowgen from the menu row list and the scroll texts; do not edit.\n"
         "#include \"music/cmenutext.h\"\n\n"
         "MenuRow menuRows[MENU_ROWS] = {\n";
  for (const GenRow& row : rows) {
    out << "  {" << Literal(row.text) << ", " << row.type << ", " << OptionalLiteral(row.member)
        << ", nullptr, " << OptionalLiteral(row.scroll) << ", 0},\n";
  }
  out << "};\n";
  out.close();
  return out.good() || Fail(path, 0, "cannot write the generated table");
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: menurowgen ROWS SCROLLDIR OUT\n");
    return 2;
  }
  std::vector<GenRow> rows;
  if (!ReadRows(argv[1], argv[2], &rows) || !WriteSource(argv[3], rows)) {
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
