// The cloud-storage wrapper against a scripted server: listing pages,
// downloads into ".part", uploads and sessions, errors, cancels and the token
// refresh.
#include <sys/stat.h>

#include "importexport/ImportExportSettingsKeys.h"
#include "importexport/cloud/CloudFileNames.h"
#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/TokenStore.h"
#include "importexport/sharing/SoundSharing.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"

namespace N = ImportExportNotifications;
using tarvo::Value;

namespace {

// Runs the real wrapper, with its worker threads and HTTP, against a local scripted server, and
// judges it by the notifications it posts, the requests the server recorded, and the files left on
// disk. Each test scripts the answers first, starts an operation, then pumps the main loop until
// the expected notification arrives, since results are delivered there. Gates hold an answer back
// inside a server handler, which fixes the order of events where a test cancels, replaces or signs
// out in the middle of a request.
const char* kFiveEntries = R"({"entries":[
  {".tag":"file","name":"a.wav"},{".tag":"folder","name":"dir1"},{".tag":"file","name":"b.m4a"},
  {".tag":"folder","name":"dir2"},{".tag":"file","name":"c.txt"}],"cursor":"C1","has_more":false})";

// Unpacks the list carried by an update notification. The result of from() is used unchecked, so
// pass only the object of such a post.
std::vector<std::string> names(const Value& v) {
  return CloudFileNames::from(v)->all();
}

// Joins the entries with commas but adds no brackets, so callers can put more around them:
// fileEntries(3, 2) gives the entries f3.wav and f4.wav with one comma between.
std::string fileEntries(int from, int count) {
  std::string out;
  for (int i = from; i < from + count; ++i)
    out +=
        std::string(out.empty() ? "" : ",") + R"({".tag":"file","name":"f)" + std::to_string(i) + R"(.wav"})";
  return out;
}

struct DropBoxTest : HomeFixture {
  ScriptedServer server;
  DropBox::Settings settings;
  std::unique_ptr<DropBox> dropbox;
  PostLog log;
  std::string tmp;

  void SetUp() override {
    HomeFixture::SetUp();
    log.watch({N::kDropboxImportGetfilesUpdate, N::kDropboxImportGetfilesError, N::kDropboxImportFileProgress,
               N::kDropboxImportFileDownloaded, N::kDropboxImportFileError, N::kStagetoolsexportDropboxDone,
               N::kStagetoolsexportDropboxError, N::kStagetoolsprocessingProgress});
    tmp = tarvo::AppPaths::temporary() + "/";
    settings.clientId = "KEY";
    // One server plays all the hosts, so requests are told apart by their path alone.
    settings.apiBase = settings.contentBase = settings.webBase = server.base();
    // Saved before the wrapper is built, so every test starts signed in. A test that needs other
    // tokens saves them and builds a new wrapper.
    TokenStore(tarvo::AppPaths::config() + "/cloudstorage.tokens").save({"ACCESS1", "REFRESH1"});
    dropbox = std::make_unique<DropBox>(settings);
  }
  void TearDown() override {
    // The wrapper goes first, while the server it talks to and the log that hears its posts still
    // exist.
    dropbox.reset();
    log.tokens.clear();
    HomeFixture::TearDown();
  }
  // Waits for the workers to end, then runs the main loop once for what they handed over. It is
  // for tests that expect silence and so have no notification to wait for; the answer is always
  // true.
  bool settled() {
    dropbox->waitForWorkers();
    tarvo::RunLoop::main().runOnce(0);
    return true;
  }
};

TEST_F(DropBoxTest, ListingKeepsTheFileNamesInOrder) {
  server.json("/2/files/list_folder", kFiveEntries);
  dropbox->getfilelist();
  ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportGetfilesUpdate) == 1; }));
  // The two folders are gone but c.txt stays: the wrapper filters by the entry's tag, not by the
  // file's extension.
  EXPECT_EQ(names(*log.last(N::kDropboxImportGetfilesUpdate)),
            (std::vector<std::string>{"a.wav", "b.m4a", "c.txt"}));
  const auto asked = server.requestsTo("/2/files/list_folder");
  ASSERT_EQ(asked.size(), 1u);
  // The service names its root folder with an empty path, not with a slash.
  EXPECT_EQ(asked[0].body, R"({"path":""})");
  EXPECT_EQ(asked[0].header("Authorization"), "Bearer ACCESS1");
}

TEST_F(DropBoxTest, ListingFollowsItsCursorAndAnEmptyRootGivesAnEmptyArray) {
  struct Case {
    std::string first, next;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {R"({"entries":[{".tag":"file","name":"1.wav"}],"cursor":"P2","has_more":true})",
       R"({"entries":[{".tag":"file","name":"2.wav"}],"cursor":"P3","has_more":false})",
       {"1.wav", "2.wav"}},
      {R"({"entries":[],"cursor":"E","has_more":false})", "", {}},
  };
  for (const Case& c : cases) {
    // The log is emptied for each case, because the wait below looks for a count of exactly one.
    log.posts.clear();
    server.json("/2/files/list_folder", c.first);
    server.json("/2/files/list_folder/continue", c.next);
    dropbox->getfilelist();
    ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportGetfilesUpdate) == 1; }));
    EXPECT_EQ(names(*log.last(N::kDropboxImportGetfilesUpdate)), c.expected);
  }
  const auto more = server.requestsTo("/2/files/list_folder/continue");
  // The server's record spans both cases, so a single request proves two things: the first listing
  // stopped after P2's page, whose has_more is false, and the empty one asked for no second page.
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].body, R"({"cursor":"P2"})");
}

TEST_F(DropBoxTest, FailedListingsPostTheError) {
  // Well-formed JSON with more than 9 MiB of padding, so its size is the only reason to refuse it.
  const std::string huge = R"({"entries":[],"has_more":false,"pad":")" + std::string(9 << 20, 'p') + "\"}";
  // Many good entries, then the answer breaks off; and a nesting far deeper
  // than any listing's.
  const std::string brokenOff = R"({"entries":[)" + fileEntries(0, 200000) + R"(,{".tag":"file","na)";
  const std::string deep = R"({"entries":[{".tag":"file","name":"a.wav","x":)" + std::string(100000, '[') +
                           std::string(100000, ']') + "}]}";
  // The cases run from error statuses, through text that is no JSON and JSON of the wrong shape,
  // to has_more without a cursor, which leaves no way to ask for the next page. Status 200 alone
  // must not count as success.
  const std::vector<std::pair<std::string, int>> cases = {{R"({"error_summary":"path/not_found/"})", 409},
                                                          {"oops", 500},
                                                          {"{not json", 200},
                                                          {"[1,2]", 200},
                                                          {"5", 200},
                                                          {R"({"entries":5})", 200},
                                                          {R"({"entries":{}})", 200},
                                                          {R"({"cursor":"C"})", 200},
                                                          {R"({"entries":[],"has_more":true})", 200},
                                                          {brokenOff, 200},
                                                          {deep, 200},
                                                          {huge, 200}};
  for (const auto& [body, status] : cases) {
    log.posts.clear();
    server.json("/2/files/list_folder", body, status);
    dropbox->getfilelist();
    ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportGetfilesError) == 1; })) << body;
    // A listing is all or nothing: even the 200,000 good entries of the broken-off answer are not
    // handed on.
    EXPECT_EQ(log.count(N::kDropboxImportGetfilesUpdate), 0u);
  }
}

// A listing keeps names up to its cap, of names or of their bytes, and asks
// for no page beyond it; the names say whether some were left out.
TEST_F(DropBoxTest, AListingStopsAtItsCapAndSaysItWasCut) {
  struct Case {
    int first, second;  // file entries on the two pages
    size_t kept;
    bool cut;
  };
  // Either cap holds five names: each name here ("f0.wav".."f7.wav") has six bytes.
  struct Cap {
    const char* what;
    size_t names, bytes;
  };
  // Five names of six bytes make 30 bytes, so both rounds cut at the same place. The other cap
  // keeps its large default, which leaves just one cap at work in each round.
  for (const Cap& cap :
       {Cap{"names", 5, CloudFileNames::kMaxBytes}, Cap{"bytes", CloudFileNames::kMaxNames, 30}}) {
    DropBox::Limits limits;
    limits.maxListNames = cap.names;
    limits.maxListBytes = cap.bytes;
    dropbox->setLimits(limits);
    // With five allowed, 2+2 stays below the cap and 2+3 fills it exactly, which is not a cut. 3+3
    // loses its sixth name on the second page, and 7+1 overflows on the first.
    for (const Case& c :
         {Case{2, 2, 4, false}, Case{2, 3, 5, false}, Case{3, 3, 5, true}, Case{7, 1, 5, true}}) {
      SCOPED_TRACE(std::string(cap.what) + ", " + std::to_string(c.first) + "+" + std::to_string(c.second));
      log.posts.clear();
      server.json("/2/files/list_folder",
                  R"({"entries":[)" + fileEntries(0, c.first) + R"(],"cursor":"P2","has_more":true})");
      server.json("/2/files/list_folder/continue", R"({"entries":[)" + fileEntries(c.first, c.second) +
                                                       R"(],"cursor":"P3","has_more":false})");
      // The server keeps requests from earlier cases, so only the difference belongs to this one.
      const size_t before = server.requestsTo("/2/files/list_folder/continue").size();
      dropbox->getfilelist();
      ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportGetfilesUpdate) == 1; }));
      auto list = CloudFileNames::from(*log.last(N::kDropboxImportGetfilesUpdate));
      ASSERT_EQ(list->size(), c.kept);
      EXPECT_EQ(list->at(0), "f0.wav");
      EXPECT_EQ(list->at(c.kept - 1), "f" + std::to_string(c.kept - 1) + ".wav");
      EXPECT_EQ(list->cut(), c.cut);
      // Past the first page only while names can still be kept.
      const size_t asked = server.requestsTo("/2/files/list_folder/continue").size() - before;
      EXPECT_EQ(asked, c.first > 5 ? 0u : 1u);
    }
  }
}

// The cap on the bytes of names a list keeps unless told otherwise: 16 MiB,
// which long names reach well before the cap on their number.
TEST(CloudFileNamesTest, AListKeepsAtMost16MiBOfNames) {
  CloudFileNames names;
  const std::string name(1000, 'n');
  size_t kept = 0;
  while (names.add(name)) ++kept;
  // 16 MiB is 16777216 bytes, so 16777 names of 1000 bytes fit. The 216 bytes left over cannot
  // hold another, and add() answers false without keeping part of the name.
  EXPECT_EQ(kept, (size_t{16} << 20) / 1000);
  EXPECT_TRUE(names.cut());
  EXPECT_EQ(names.at(kept - 1), name);
}

TEST_F(DropBoxTest, AnAnswer401RefreshesTheTokenOnceAndRetries) {
  // The answer depends on the token sent, so the listing can succeed only if the retry really
  // carries the refreshed one.
  server.on("/2/files/list_folder", [](const RecordedRequest& r, httplib::Response& res) {
    if (r.header("Authorization") == "Bearer ACCESS2") {
      res.set_content(kFiveEntries, "application/json");
    } else {
      res.status = 401;
      res.set_content(R"({"error_summary":"expired_access_token/"})", "application/json");
    }
  });
  // This answer brings no new refresh token, as the service may do. The wrapper has to keep
  // REFRESH1, or the next refresh would have nothing to send; the stored pair is checked for that
  // below.
  server.json("/oauth2/token", R"({"access_token":"ACCESS2","token_type":"bearer","expires_in":14400})");
  dropbox->getfilelist();
  ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportGetfilesUpdate) == 1; }));
  const auto refresh = server.requestsTo("/oauth2/token");
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_NE(refresh[0].body.find("grant_type=refresh_token&refresh_token=REFRESH1"), std::string::npos);
  // Read back through a second store, which shows that the new access token reached the disk and
  // not just the wrapper's memory.
  auto stored = TokenStore(tarvo::AppPaths::config() + "/cloudstorage.tokens").load();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->accessToken, "ACCESS2");
  EXPECT_EQ(stored->refreshToken, "REFRESH1");

  // A refresh that is refused gives the listing's error, with one retry only.
  log.posts.clear();
  server.json("/2/files/list_folder", "{}", 401);
  server.json("/oauth2/token", R"({"error":"invalid_grant"})", 400);
  dropbox->getfilelist();
  ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportGetfilesError) == 1; }));
  // Two of the three requests belong to the first half, the refused one and its retry. The second
  // listing adds only one: without a new token there is nothing to retry with.
  EXPECT_EQ(server.requestsTo("/2/files/list_folder").size(), 3u);
}

TEST_F(DropBoxTest, DownloadReportsProgressAndLandsOnlyWhenComplete) {
  // The handler opens the first gate when 512 bytes are out; the test opens the second to let the
  // remainder follow. Between the two the download stands still and can be examined.
  Gate& half = server.gate();
  Gate& rest = server.gate();
  const std::string bytes(2048, 'x');
  server.on("/2/files/download",
            [half = &half, rest = &rest, bytes](const RecordedRequest&, httplib::Response& res) {
              res.set_content_provider(2048, "application/octet-stream",
                                       [half, rest, bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                           sink.write(bytes.data(), 512);
                                           half->open();
                                           // Blocks in the middle of the body. httplib then calls
                                           // the provider again with offset 512, and the other
                                           // 1536 bytes go out.
                                           return rest->wait();
                                         }
                                         sink.write(bytes.data() + offset, 2048 - offset);
                                         return true;
                                       });
            });
  const std::string dest = tmp + "tmpuserkit_1.wav";
  dropbox->downloadfile("Snare é.wav", dest);
  EXPECT_TRUE(dropbox->downloading());
  ASSERT_TRUE(half.wait());
  ASSERT_TRUE(pumpUntil([&] {
    const Value* p = log.last(N::kDropboxImportFileProgress);
    // 512 of 2048 bytes is 0.25, which a double holds exactly, so comparing with == is sound here.
    return p && p->asReal() == 0.25;
  }));
  // A quarter has arrived, yet nothing is visible under the final name: the bytes gather in the
  // ".part" file until the download is complete.
  EXPECT_FALSE(std::filesystem::exists(dest));
  rest.open();
  ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportFileDownloaded) == 1; }));
  // The notification carries the cloud name that was asked for, not the local path.
  EXPECT_EQ(log.last(N::kDropboxImportFileDownloaded)->asString(), "Snare é.wav");
  EXPECT_EQ(readFile(dest), bytes);
  EXPECT_FALSE(std::filesystem::exists(dest + ".part"));
  EXPECT_FALSE(dropbox->downloading());
  const auto asked = server.requestsTo("/2/files/download");
  ASSERT_EQ(asked.size(), 1u);
  // The argument travels in an HTTP header, so characters beyond ASCII are written as JSON
  // escapes. The wrapper also puts the leading slash before the bare name.
  EXPECT_EQ(asked[0].header("Dropbox-API-Arg"), R"({"path":"/Snare \u00e9.wav"})");
}

TEST_F(DropBoxTest, ShortBodiesHugeLengthsAndErrorsLeaveTheDestinationAlone) {
  struct Case {
    const char* what;
    size_t announced, sent;
    int status;
  };
  // The first sends 1000 of 4096 announced bytes. The second announces 3 GiB, more than a signed
  // 32-bit number holds, and sends 10 bytes. The third has no body at all.
  const std::vector<Case> cases = {{"short body", 4096, 1000, 200},
                                   {"huge length", size_t(3) << 30, 10, 200},
                                   {"server error", 0, 0, 500}};
  const std::string dest = tmp + "tmpuserkit_2.wav";
  for (const Case& c : cases) {
    log.posts.clear();
    // Written anew for each case, so that every failure has a previous file it could have damaged.
    writeBytes(dest, "previous source");
    server.on("/2/files/download", [c](const RecordedRequest&, httplib::Response& res) {
      res.status = c.status;
      if (c.status != 200) return;
      res.set_content_provider(c.announced, "application/octet-stream",
                               [c](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset >= c.sent) return false;  // the connection ends early
                                 std::string chunk(c.sent - offset, 'y');
                                 sink.write(chunk.data(), chunk.size());
                                 return true;
                               });
    });
    // From the second case on, the flag of the failed download before it is still set; a new
    // download starts all the same.
    dropbox->downloadfile("a.wav", dest);
    ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportFileError) == 1; })) << c.what;
    EXPECT_EQ(readFile(dest), "previous source") << c.what;
    EXPECT_FALSE(std::filesystem::exists(dest + ".part")) << c.what;
    EXPECT_EQ(log.count(N::kDropboxImportFileDownloaded), 0u) << c.what;
    // A failed download leaves the flag set until the caller cancels.
    EXPECT_TRUE(dropbox->downloading());
  }
}

TEST_F(DropBoxTest, DownloadsOverTheLimitOrWithoutRoomFail) {
  const std::string dest = tmp + "tmpuserkit_4.wav";
  // No length announced: the bytes that arrive count, and progress reads 0.
  server.on("/2/files/download", [](const RecordedRequest&, httplib::Response& res) {
    // Chunked transfer has no Content-Length. The provider sends eight chunks of 500 bytes, 4000
    // in all, and then ends the body properly, so a failure here does not come from a broken
    // connection.
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 4000) {
        sink.done();
        return true;
      }
      std::string chunk(500, 'q');
      sink.write(chunk.data(), chunk.size());
      return true;
    });
  });
  struct Case {
    const char* what;
    int64_t maxDownload, spare;
    bool asks;
  };
  // With a limit of 1000 the download is stopped while the 4000 bytes arrive, after one request.
  // Asking for 2^60 bytes of spare space is more than the disk can have, so the second case fails
  // before the server is asked at all.
  for (const Case& c :
       {Case{"over the size limit", 1000, 0, true}, Case{"no room", 1ll << 40, 1ll << 60, false}}) {
    log.posts.clear();
    const size_t asked = server.requestsTo("/2/files/download").size();
    DropBox::Limits limits;
    limits.maxDownload = c.maxDownload;
    limits.spareSpace = c.spare;
    dropbox->setLimits(limits);
    writeBytes(dest, "previous");
    dropbox->downloadfile("a.wav", dest);
    ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportFileError) == 1; })) << c.what;
    EXPECT_EQ(readFile(dest), "previous") << c.what;
    EXPECT_FALSE(std::filesystem::exists(dest + ".part")) << c.what;
    EXPECT_EQ(server.requestsTo("/2/files/download").size(), asked + (c.asks ? 1 : 0)) << c.what;
    for (const auto& [name, value] : log.posts) {
      if (name == N::kDropboxImportFileProgress) {
        // A fraction needs a known total. Without one each progress post must read 0, not a
        // made-up value.
        EXPECT_EQ(value.asReal(), 0.0) << c.what;
      }
    }
  }
}

TEST_F(DropBoxTest, UploadSendsTheExactBytesToAddWithAutorename) {
  server.json("/2/files/upload", R"({"name":"x"})");
  std::string bytes;
  // Seven and 256 share no factor, so the bytes run through all 256 values, zero and line ends
  // among them. Any handling of the file as text would change them.
  for (int i = 0; i < 5000; ++i) bytes += char(i * 7);
  const std::string src = tmp + "session.wav";
  writeBytes(src, bytes);
  dropbox->upload("Tarvo_12-01 10-00-00 ü.wav", src);
  EXPECT_TRUE(dropbox->uploading());
  ASSERT_TRUE(pumpUntil([&] { return log.count(N::kStagetoolsexportDropboxDone) == 1; }));
  EXPECT_FALSE(dropbox->uploading());
  // The path stays readable after the upload has ended, with the leading slash the wrapper added.
  EXPECT_EQ(dropbox->currentfilepath(), "/Tarvo_12-01 10-00-00 ü.wav");
  const auto asked = server.requestsTo("/2/files/upload");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].body, bytes);
  EXPECT_EQ(asked[0].header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(asked[0].header("Dropbox-API-Arg"),
            R"({"autorename":true,"mode":"add","mute":false,"path":"/Tarvo_12-01 10-00-00 \u00fc.wav"})");
  const Value* p = log.last(N::kStagetoolsprocessingProgress);
  ASSERT_NE(p, nullptr);
  // The last progress post is looked at, so the bar must end at exactly 1.0 whatever steps came
  // before.
  EXPECT_EQ(p->asReal(), 1.0);
  EXPECT_EQ(readFile(src), bytes);  // only read
}

TEST_F(DropBoxTest, LargeUploadsGoThroughAnUploadSession) {
  DropBox::Limits limits;
  // 1100 bytes lie over the threshold of 1000 and are sent in pieces of 400: start takes bytes 0
  // to 399, append 400 to 799, and finish the remaining 300.
  limits.sessionThreshold = 1000;
  limits.sessionChunk = 400;
  dropbox->setLimits(limits);
  server.json("/2/files/upload_session/start", R"({"session_id":"S1"})");
  // The append call answers with a bare null, so the wrapper must accept a success that is not a
  // JSON object.
  server.json("/2/files/upload_session/append_v2", "null");
  server.json("/2/files/upload_session/finish", R"({"name":"big.wav"})");
  std::string bytes;
  for (int i = 0; i < 1100; ++i) bytes += char('a' + i % 26);
  writeBytes(tmp + "big.wav", bytes);
  dropbox->upload("big.wav", tmp + "big.wav");
  ASSERT_TRUE(pumpUntil([&] { return log.count(N::kStagetoolsexportDropboxDone) == 1; }));
  const auto start = server.requestsTo("/2/files/upload_session/start");
  const auto append = server.requestsTo("/2/files/upload_session/append_v2");
  const auto finish = server.requestsTo("/2/files/upload_session/finish");
  ASSERT_EQ(start.size(), 1u);
  ASSERT_EQ(append.size(), 1u);
  ASSERT_EQ(finish.size(), 1u);
  EXPECT_EQ(start[0].body + append[0].body + finish[0].body, bytes);
  // The offset is the number of bytes sent before this request: 400 after start, then 800 for
  // finish. The session id comes from the answer to start.
  EXPECT_EQ(append[0].header("Dropbox-API-Arg"),
            R"({"close":false,"cursor":{"offset":400,"session_id":"S1"}})");
  EXPECT_EQ(finish[0].header("Dropbox-API-Arg"),
            R"({"commit":{"autorename":true,"mode":"add","mute":false,"path":"/big.wav"},)"
            R"("cursor":{"offset":800,"session_id":"S1"}})");
}

TEST_F(DropBoxTest, AFailedUploadPostsTheErrorAndAlerts) {
  server.json("/2/files/upload", R"({"error_summary":"path/conflict/"})", 409);
  writeBytes(tmp + "session.wav", "abc");
  dropbox->upload("x.wav", tmp + "session.wav");
  ASSERT_TRUE(pumpUntil([&] { return log.count(N::kStagetoolsexportDropboxError) == 1; }));
  EXPECT_FALSE(dropbox->uploading());
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(tarvo::AlertView::current()->message(), "An error has occured, please retry or contact support.");
}

TEST_F(DropBoxTest, AnUnreadableFileGivesTheErrorWithoutARequest) {
  // No such file was written, so the upload fails when its source is opened, before any request
  // goes out.
  dropbox->upload("x.wav", tmp + "missing.wav");
  ASSERT_TRUE(pumpUntil([&] { return log.count(N::kStagetoolsexportDropboxError) == 1; }));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DropBoxTest, DownloadcancelDuringAListingCancelsBothAndNothingFollows) {
  // Two gates tell the test that each request has reached its handler; the third holds both
  // answers until the cancel is done.
  Gate& listing = server.gate();
  Gate& download = server.gate();
  Gate& release = server.gate();
  server.on("/2/files/list_folder",
            [listing = &listing, release = &release](const RecordedRequest&, httplib::Response& res) {
              listing->open();
              release->wait();
              res.set_content(kFiveEntries, "application/json");
            });
  server.on("/2/files/download",
            [download = &download, release = &release](const RecordedRequest&, httplib::Response& res) {
              res.set_content_provider(100, "application/octet-stream",
                                       [download, release](size_t, size_t, httplib::DataSink& sink) {
                                         // Ten of the 100 announced bytes are sent, so the
                                         // download is under way with a partial body when it is
                                         // cancelled.
                                         sink.write("0123456789", 10);
                                         download->open();
                                         return release->wait();
                                       });
            });
  writeBytes(tmp + "tmpuserkit_3.wav", "previous");
  dropbox->getfilelist();
  dropbox->downloadfile("a.wav", tmp + "tmpuserkit_3.wav");
  // Both waits come before the cancel; otherwise it could run before a request was sent, and no
  // late answer would be tested.
  ASSERT_TRUE(listing.wait());
  ASSERT_TRUE(download.wait());
  dropbox->downloadcancel();
  EXPECT_FALSE(dropbox->downloading());
  // Opened only now, so both answers come back after the cancel and have to be dropped.
  release.open();
  settled();
  // Further turns of the main loop give a stray post the chance to show itself before the counts
  // are checked for zero.
  for (int i = 0; i < 20; ++i) tarvo::RunLoop::main().runOnce(0);
  EXPECT_EQ(log.count(N::kDropboxImportGetfilesUpdate), 0u);
  EXPECT_EQ(log.count(N::kDropboxImportFileDownloaded), 0u);
  EXPECT_EQ(log.count(N::kDropboxImportFileError), 0u);
  EXPECT_EQ(readFile(tmp + "tmpuserkit_3.wav"), "previous");
  EXPECT_FALSE(std::filesystem::exists(tmp + "tmpuserkit_3.wav.part"));
}

TEST_F(DropBoxTest, ANewListingReplacesTheOldOneWhoseAnswerIsDropped) {
  Gate& first = server.gate();
  Gate& release = server.gate();
  // The handler runs on the server's threads and the calls may overlap, hence an atomic, shared
  // between the copies of the lambda.
  auto calls = std::make_shared<std::atomic<int>>(0);
  server.on("/2/files/list_folder", [first = &first, release = &release, calls](const RecordedRequest&,
                                                                                httplib::Response& res) {
    if (++*calls == 1) {
      first->open();
      release->wait();
      res.set_content(R"({"entries":[{".tag":"file","name":"old.wav"}],"has_more":false})",
                      "application/json");
      return;
    }
    res.set_content(R"({"entries":[{".tag":"file","name":"new.wav"}],"has_more":false})", "application/json");
  });
  dropbox->getfilelist();
  ASSERT_TRUE(first.wait());
  // Started while the first listing is still held in its handler, so two are in flight and only
  // the newer one may report.
  dropbox->getfilelist();
  ASSERT_TRUE(pumpUntil([&] { return log.count(N::kDropboxImportGetfilesUpdate) == 1; }));
  // The old answer is let go after the new one was delivered. If it were not dropped, it would
  // post a second update and replace the newer list.
  release.open();
  settled();
  for (int i = 0; i < 20; ++i) tarvo::RunLoop::main().runOnce(0);
  ASSERT_EQ(log.count(N::kDropboxImportGetfilesUpdate), 1u);
  EXPECT_EQ(names(*log.last(N::kDropboxImportGetfilesUpdate)), std::vector<std::string>{"new.wav"});
}

TEST_F(DropBoxTest, ConnectWhileSignedInPostsNothing) {
  // A log of its own for the sign-in notifications, which the fixture's log does not watch.
  PostLog signin({AppNotifications::kDropboxImportGetfiles, AppNotifications::kDropboxImportLogincancel,
                  AppNotifications::kStagetoolsexportDropboxConnected,
                  AppNotifications::kStagetoolsexportDropboxConnectedcancel});
  UIController::instance().currentpopup = POPUP_CLOUD_IMPORT;
  dropbox->connect();
  // connect() raises the uploading flag even though the stored tokens make a sign-in needless and
  // no request is sent.
  EXPECT_TRUE(dropbox->uploading());
  EXPECT_FALSE(dropbox->authentificationerror());
  EXPECT_FALSE(dropbox->signin().active());
  settled();
  EXPECT_TRUE(signin.posts.empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DropBoxTest, DisconnectRevokesAndDeletesTheTokenFileEvenWhenTheRevokeFails) {
  const std::string file = tarvo::AppPaths::config() + "/cloudstorage.tokens";
  for (int status : {200, 500, 401}) {
    SCOPED_TRACE(status);
    server.json("/2/auth/token/revoke", status == 200 ? "null" : R"({"error_summary":"no"})", status);
    // Each turn has its own access token, so the header checked below shows that the revoke used
    // the tokens just loaded.
    TokenStore(file).save({"ACCESS" + std::to_string(status), "REFRESH1"});
    dropbox = std::make_unique<DropBox>(settings);
    ASSERT_TRUE(dropbox->linked());
    const size_t before = server.requestsTo("/2/auth/token/revoke").size();
    dropbox->disconnect();
    EXPECT_FALSE(dropbox->linked());
    // Checked before settled(): the local sign-out is complete when disconnect() returns and does
    // not depend on what the service answers.
    EXPECT_FALSE(std::filesystem::exists(file));
    settled();
    const auto revoke = server.requestsTo("/2/auth/token/revoke");
    ASSERT_EQ(revoke.size(), before + 1);
    // The request still carries the token although the wrapper has already given it up, so
    // disconnect() must take it along before forgetting it.
    EXPECT_EQ(revoke.back().header("Authorization"), "Bearer ACCESS" + std::to_string(status));
    EXPECT_TRUE(server.requestsTo("/oauth2/token").empty()) << "a refused revoke is not retried";
    EXPECT_FALSE(std::filesystem::exists(file)) << "nor does it bring the tokens back";
    EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  }
}

TEST_F(DropBoxTest, QuittingAfterASignOutDoesNotWaitForTheRevokesAnswer) {
  Gate& revokeAsked = server.gate();
  Gate& release = server.gate();
  // Shared with the handler, which sets it only after the gate opens and may do so when this
  // test's body is already over.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  server.on("/2/auth/token/revoke", [revokeAsked = &revokeAsked, release = &release, answered](
                                        const RecordedRequest&, httplib::Response& res) {
    revokeAsked->open();
    release->wait();
    *answered = true;
    res.set_content("null", "application/json");
  });
  dropbox->disconnect();
  // Makes sure that the revoke is waiting at the server; without it the wrapper could be destroyed
  // before the request was sent.
  ASSERT_TRUE(revokeAsked.wait());
  dropbox.reset();  // the app quits
  // Read before the gate opens: the handler is still blocked here, so a true value is impossible
  // unless the destructor outlasted the gate's wait.
  EXPECT_FALSE(*answered) << "the shutdown waited for the service";
  release.open();
}

// A listing's 401 starts a refresh; the user signs out while the service
// holds its answer. Whether the wrapper signs out or only the client forgets
// its tokens, the late answer brings nothing back.
TEST_F(DropBoxTest, ASignOutDuringATokenRefreshStaysSignedOut) {
  const std::string file = tarvo::AppPaths::config() + "/cloudstorage.tokens";
  for (const bool wholeWrapper : {true, false}) {
    SCOPED_TRACE(wholeWrapper ? "disconnect" : "forget");
    // The previous turn deleted the token file, so it is written again and a new wrapper is built
    // to load it.
    TokenStore(file).save({"ACCESS1", "REFRESH1"});
    dropbox = std::make_unique<DropBox>(settings);
    log.posts.clear();
    Gate& refreshAsked = server.gate();
    Gate& answer = server.gate();
    server.json("/2/files/list_folder", R"({"error_summary":"expired_access_token/"})", 401);
    server.json("/2/auth/token/revoke", "null");
    server.on("/oauth2/token", [refreshAsked = &refreshAsked, answer = &answer](const RecordedRequest&,
                                                                                httplib::Response& res) {
      refreshAsked->open();
      answer->wait();
      // A complete new pair of tokens. If the late answer were used, it would both link the
      // wrapper again and recreate the file.
      res.set_content(R"({"access_token":"ACCESS2","refresh_token":"REFRESH2"})", "application/json");
    });
    dropbox->getfilelist();
    ASSERT_TRUE(refreshAsked.wait());
    if (wholeWrapper)
      dropbox->disconnect();
    else
      dropbox->oauth().forget();
    // The sign-out has returned by now, so the refresh finishes strictly after it.
    answer.open();
    settled();
    for (int i = 0; i < 20; ++i) tarvo::RunLoop::main().runOnce(0);
    EXPECT_FALSE(dropbox->linked());
    EXPECT_FALSE(std::filesystem::exists(file));
    // A newly built wrapper sees only what is on disk, as the app does at its next start.
    EXPECT_FALSE(DropBox(settings).linked()) << "the next start is signed out";
    // Nor was the listing retried with the token from the late answer.
    for (const RecordedRequest& r : server.requestsTo("/2/files/list_folder"))
      EXPECT_NE(r.header("Authorization"), "Bearer ACCESS2");
    // Only disconnect() cancels the listing. After forget() alone it may still report its error,
    // so nothing is claimed for that turn.
    if (wholeWrapper) {
      EXPECT_EQ(log.count(N::kDropboxImportGetfilesUpdate) + log.count(N::kDropboxImportGetfilesError), 0u)
          << "the sign-out cancelled the listing";
    }
  }
}

TEST_F(DropBoxTest, BothServicesReadTheirSettingsAlike) {
  tarvo::UserDefaults::resetForTests();  // this test's config folder
  auto& d = tarvo::UserDefaults::standard();
  const std::string config = tarvo::AppPaths::config();
  DropBox::Settings cloud = DropBox::settingsFromDefaults();
  SoundSharing::Settings sharing = SoundSharing::settingsFromDefaults();
  EXPECT_EQ(cloud.clientId, "");
  EXPECT_EQ(cloud.apiBase, "https://api.dropboxapi.com");
  EXPECT_EQ(cloud.contentBase, "https://content.dropboxapi.com");
  EXPECT_EQ(sharing.clientSecret, "");
  EXPECT_EQ(sharing.webBase, "https://secure.soundcloud.com");
  // No token file was set, so the path is made from the config folder and the wrapper's own file
  // name.
  EXPECT_EQ(DropBox(cloud).oauth().config().tokenFile, config + "/cloudstorage.tokens");
  EXPECT_EQ(SoundSharing(sharing).signin().active(), false);
  d.setString(AppSettingsKeys::kCloudStorageAppKey, "APP");
  d.setString(ImportExportSettingsKeys::kCloudStorageContentBase, "http://127.0.0.1:9");
  d.setString(AppSettingsKeys::kSoundSharingClientId, "CID");
  d.setString(AppSettingsKeys::kSoundSharingClientSecret, "SECRET");
  d.setString(ImportExportSettingsKeys::kSoundSharingApiBase, "http://127.0.0.1:8");
  cloud = DropBox::settingsFromDefaults();
  sharing = SoundSharing::settingsFromDefaults();
  EXPECT_EQ(cloud.clientId, "APP");
  EXPECT_EQ(cloud.contentBase, "http://127.0.0.1:9");
  // Not among the keys set above, so it keeps its default: each setting falls back by itself, not
  // as a group.
  EXPECT_EQ(cloud.apiBase, "https://api.dropboxapi.com");
  EXPECT_EQ(sharing.clientId, "CID");
  EXPECT_EQ(sharing.clientSecret, "SECRET");
  EXPECT_EQ(sharing.apiBase, "http://127.0.0.1:8");
  const OAuthConfig routes = cloud.oauth("A", "T", "R", "x.tokens");
  EXPECT_EQ(routes.clientId, "APP");
  // Joining the three shows in one comparison that each route landed in its own field; two swapped
  // arguments would give another order.
  EXPECT_EQ(routes.authorizeUrl + routes.tokenUrl + routes.revokeUrl, "ATR");
  EXPECT_EQ(routes.tokenFile, config + "/x.tokens");
  // An explicit token file wins over the name passed to oauth() and is taken as it stands, without
  // the config folder.
  cloud.tokenFile = "/elsewhere";
  EXPECT_EQ(cloud.oauth("A", "T", "", "x.tokens").tokenFile, "/elsewhere");
  // Drops the values set here, so that later tests do not read this test's keys and hosts.
  tarvo::UserDefaults::resetForTests();
}

}  // namespace
