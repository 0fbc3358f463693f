// Mail goes to a fake xdg-email first on PATH, which records its arguments
// and the attachment it was given.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "importexport/mail/FakeXdgEmail.h"
#include "importexport/mail/MailHandover.h"
#include "platform/foundation/AppPaths.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct MailHandoverTest : ::testing::Test {
  // The process id in the name keeps two test processes running at once out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("tarvo_mail_" + std::to_string(::getpid()));
  std::unique_ptr<FakeXdgEmail> fake;
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    // Comes after the folder is emptied, since the fake makes its bin folder inside it at once and
    // notes the PATH to put back later.
    fake = std::make_unique<FakeXdgEmail>(dir);
    ::setenv("TARVO_HOME", (dir / "home").c_str(), 1);
    tarvo::AppPaths::resetForTests();
  }
  void TearDown() override {
    // Destroying the fake puts the old PATH back before the folder it pointed into is deleted.
    fake.reset();
    tarvo::AppPaths::resetForTests();
    fs::remove_all(dir);
  }
  void installFake() { fake->install(); }
  bool waitForArgs() { return fake->waitForArgs(); }
};

TEST_F(MailHandoverTest, TheFakeClientGetsSubjectBodyAndTheNamedAttachment) {
  installFake();
  ASSERT_TRUE(MailHandover::canSendMail());
  // The length of 8 keeps the four zero bytes; without it the string would end at RIFF.
  const std::string bytes = std::string("RIFF\0\0\0\0", 8) + "WAVE; a 'quoted' \"name\"";
  std::ofstream(dir / "session.wav", std::ios::binary) << bytes;
  MailHandover::Message m{"Tarvo - Export", MailHandover::exportBody("https://tarvo.example/"),
                          (dir / "session.wav").string(), "Tarvo_12-01 10-00-00.wav"};
  ASSERT_TRUE(MailHandover::send(m));
  // The script moves args.txt into place as its last act, after copying the attachment, so once
  // that file is there attached.bin is complete too.
  ASSERT_TRUE(waitForArgs());
  const std::string args = slurp(dir / "args.txt");
  const std::string attachment = tarvo::AppPaths::temporary() + "/mail/Tarvo_12-01 10-00-00.wav";
  EXPECT_EQ(args, "--utf8\n--subject\nTarvo - Export\n--body\nProduced with Tarvo - https://tarvo.example/\n--attach\n" +
                      attachment + "\n");
  EXPECT_EQ(slurp(dir / "attached.bin"), bytes);
  EXPECT_EQ(slurp(dir / "session.wav"), bytes);
}

TEST_F(MailHandoverTest, NoClientOrNoFileMeansNoMail) {
  fake->removeAll();
  EXPECT_FALSE(MailHandover::canSendMail());
  // Installing builds PATH from the one saved at the start, which undoes removeAll; the refusal
  // that follows is then down to the missing file, not to a missing client.
  installFake();
  EXPECT_FALSE(MailHandover::send({"s", "b", (dir / "missing.wav").string(), "x.wav"}));
  EXPECT_FALSE(fs::exists(dir / "args.txt"));
}

}  // namespace
