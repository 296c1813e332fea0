// The engine depends on nothing above it: no file under engine/ includes a header of server/ or
// game/, and no engine library links a library of theirs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "path:line: text" of each line of the engine's files of these kinds that matches `pattern`.
std::vector<std::string> engineLines(const std::regex& pattern, const std::vector<std::string>& kinds, int* files) {
  std::vector<std::string> found;
  const fs::path root = fs::path(BLEEDOUT_SOURCE_DIR) / "engine";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    bool wanted = false;
    for (const std::string& k : kinds) wanted = wanted || k == name || k == ext;
    if (!wanted) continue;
    ++*files;
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      if (std::regex_search(line, pattern))
        found.push_back(fs::relative(entry.path(), BLEEDOUT_SOURCE_DIR).string() + ":" + std::to_string(n) + ": " + line);
  }
  return found;
}

TEST(Layers, NoEngineFileIncludesTheServerOrTheGame) {
  int files = 0;
  const auto found = engineLines(std::regex(R"(^\s*#\s*include\s*["<](server|game)/)"), {".h", ".cpp"}, &files);
  EXPECT_GT(files, 50) << "the engine's sources were not found under " << BLEEDOUT_SOURCE_DIR;
  EXPECT_EQ(found, std::vector<std::string>{});
}

TEST(Layers, NoEngineLibraryLinksTheServerOrTheGame) {
  int files = 0;
  const auto found = engineLines(std::regex(R"(\b(bleedout_server|game_[a-z_]+)\b)"), {"CMakeLists.txt"}, &files);
  EXPECT_GT(files, 5);
  EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
