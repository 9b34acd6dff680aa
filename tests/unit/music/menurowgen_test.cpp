// menurowgen, the build step that compiles the menu rows: it reads the row list and the scroll
// texts as they are, and refuses any missing or malformed file, naming it.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "music_fixture.h"

namespace {

class MenuRowGen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "menurowgen_" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    mkdir((dir_ + "/scroll").c_str(), 0700);
    Write("scroll/a.txt", "   A SCROLL TEXT; WITH \"QUOTES\" AND \\ ?\?= MARKS.   \n");
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  // A list of 115 rows: a tune, a scroll row, then blank text rows; `edit` changes one line.
  std::string List(int rows = 115) {
    std::string list = "# comment line\n";
    list += "tune|xm\\jingle.xm|Jingle Bells        \n";
    list += "scroll|a.txt|Welcome scroll      \n";
    for (int i = 2; i < rows; i++) list += "text|-|                    \n";
    return list;
  }
  // Runs the generator; returns its exit code and keeps its error output.
  int Generate() {
    std::string command = std::string(MENUROWGEN) + " '" + dir_ + "/rows.txt' '" + dir_ +
                          "/scroll' '" + dir_ + "/out.cpp' 2>'" + dir_ + "/err.txt'";
    int status = std::system(command.c_str());
    Bytes err = ReadFileBytes(dir_ + "/err.txt");
    error_.assign(err.begin(), err.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool OutputExists() { return access((dir_ + "/out.cpp").c_str(), F_OK) == 0; }

  std::string dir_;
  std::string error_;
};

TEST_F(MenuRowGen, WritesTheTable) {
  Write("rows.txt", List());
  ASSERT_EQ(Generate(), 0) << error_;
  Bytes out = ReadFileBytes(dir_ + "/out.cpp");
  std::string source(out.begin(), out.end());
  EXPECT_NE(source.find("{\"Jingle Bells        \", 1, \"xm\\\\jingle.xm\", nullptr, nullptr, 0}"),
            std::string::npos) << source.substr(0, 400);
  // The scroll text as it stands, without its line end, escaped for C++.
  EXPECT_NE(source.find("\"   A SCROLL TEXT; WITH \\\"QUOTES\\\" AND \\\\ ?\"\"?\"\"= MARKS.   \""),
            std::string::npos);
}

TEST_F(MenuRowGen, RefusesBadInputNamingTheFile) {
  struct Case {
    const char* what;
    std::string list;
    std::string named;  // the file the message must name
  } cases[] = {
      {"too few rows", List(114), "rows.txt"},
      {"too many rows", List(116), "rows.txt"},
      {"a short text", List() + "", "rows.txt:3"},
      {"an unknown type", List(), "rows.txt:4"},
      {"a bad member", List(), "rows.txt:2"},
      {"a missing scroll file", List(), "missing.txt"},
      {"no list at all", "", "rows.txt"},
  };
  cases[2].list.replace(cases[2].list.find("Welcome scroll      "), 20, "Welcome scroll");
  cases[3].list.replace(cases[3].list.find("text|-|"), 4, "note");
  cases[4].list.replace(cases[4].list.find("xm\\jingle.xm"), 12, "xm\\jingle.wav");
  cases[5].list.replace(cases[5].list.find("a.txt"), 5, "missing.txt");
  for (const Case& c : cases) {
    if (c.list.empty()) {
      std::remove((dir_ + "/rows.txt").c_str());
    } else {
      Write("rows.txt", c.list);
    }
    Write("out.cpp", "stale");
    EXPECT_EQ(Generate(), 1) << c.what;
    EXPECT_NE(error_.find(c.named), std::string::npos) << c.what << ": " << error_;
    EXPECT_FALSE(OutputExists()) << c.what << ": no table is left behind";
  }
}

}  // namespace
