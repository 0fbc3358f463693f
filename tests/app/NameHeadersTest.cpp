// The headers of notification names and user-default keys: each folder of src/
// writes its names once, in <Folder>Notifications.h and <Folder>SettingsKeys.h.
// A name given twice (two constants with one value) makes two notifications
// the same, and a literal left in the code parts from its constant when the
// constant changes; both are caught here by reading the sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Name {
  std::string header;
  std::string constant;
  std::string value;
};

fs::path sourceRoot() {
  return fs::path(TARVO_TESTS_DIR) / ".." / "src";
}

std::string readFile(const fs::path& p) {
  std::ifstream f(p);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool isNameHeader(const fs::path& p) {
  const std::string file = p.filename().string();
  return p.extension() == ".h" && (file.ends_with("Notifications.h") || file.ends_with("SettingsKeys.h"));
}

// Every constant of every name header, read from the text.
std::vector<Name> namesInHeaders() {
  static const std::regex constant(R"(inline\s+constexpr\s+const\s+char\*\s+(k\w+)\s*=\s*"([^"]*)\";)");
  std::vector<Name> names;
  for (auto& e : fs::recursive_directory_iterator(sourceRoot())) {
    if (!e.is_regular_file() || !isNameHeader(e.path())) continue;
    const std::string text = readFile(e.path());
    for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
      names.push_back({e.path().filename().string(), (*it)[1], (*it)[2]});
  }
  return names;
}

bool isSettingsKey(const Name& n) {
  return n.header.ends_with("SettingsKeys.h");
}

// Button roles are the tails of button notification names, not names of their own.
bool isButtonRole(const Name& n) {
  return n.constant.starts_with("kRole");
}

}  // namespace

TEST(NameHeaders, NoTwoConstantsShareAName) {
  const std::vector<Name> names = namesInHeaders();
  ASSERT_GT(names.size(), 100u) << "the name headers were not found under " << sourceRoot();
  std::map<std::pair<bool, std::string>, std::string> first;  // (is key, value) -> header::constant
  for (const Name& n : names) {
    if (isButtonRole(n)) continue;
    const std::string where = n.header + " " + n.constant;
    auto [it, fresh] = first.emplace(std::make_pair(isSettingsKey(n), n.value), where);
    EXPECT_TRUE(fresh) << '"' << n.value << "\" is written twice: " << it->second << " and " << where;
  }
}

// Outside the name headers, the code names notifications through the constants.
TEST(NameHeaders, NoNotificationNameIsWrittenOutsideItsHeader) {
  std::map<std::string, std::string> notificationNames;  // quoted value -> constant
  for (const Name& n : namesInHeaders())
    if (!isSettingsKey(n) && !isButtonRole(n)) notificationNames['"' + n.value + '"'] = n.constant;
  ASSERT_FALSE(notificationNames.empty());
  static const std::regex literal(R"("(?:[^"\\]|\\.)*")");
  for (auto& e : fs::recursive_directory_iterator(sourceRoot())) {
    const fs::path& p = e.path();
    if (!e.is_regular_file() || isNameHeader(p) || (p.extension() != ".cpp" && p.extension() != ".h"))
      continue;
    std::ifstream f(p);
    int lineNumber = 0;
    for (std::string line; std::getline(f, line);) {
      ++lineNumber;
      const std::string code = line.substr(0, line.find("//"));  // comments may quote names
      for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it) {
        auto found = notificationNames.find(it->str());
        EXPECT_EQ(found, notificationNames.end())
            << p.lexically_relative(sourceRoot()).string() << ":" << lineNumber << " writes " << it->str()
            << " instead of " << found->second;
      }
    }
  }
}
