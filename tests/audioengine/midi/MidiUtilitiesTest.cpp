// The endpoint model: connections from back-end endpoints and the network
// description parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "audioengine/midi/MidiConnection.h"
#include "audioengine/midi/MidiUtilities.h"
#include "platform/midi/FakeMidiBackend.h"

namespace {

// Checks how MIDI endpoints and network session descriptions become display strings, part lists
// and connection records. Most of the checks are tables of an input and the exact text or number
// expected for it. A description is first split into parts (session, host, address, port) and the
// parts are then joined into an identifier, so the part counts expected here are the ones the
// joining functions accept. Endpoints are either written out or listed by a fake back end, which
// adds its own ports once it is opened. The tests share no state, as each one builds its own back
// end.
TEST(MidiUtilities, ParserTable) {
  struct Case {
    const char* what;
    std::optional<std::string> description;
    std::vector<std::string> expected;
  };
  // The text gives the address before the name while the result puts the host name first, so the
  // fields are found by key and not by position. The line breaks here and the single-line rows
  // below must parse alike.
  const std::string full =
      "{\n    address = \"192.168.1.5\";\n    name = \"Studio Mac\";\n    port = 5004;\n}";
  // The result has either one part or four. Without a host name closed by a semicolon it is the
  // session name alone. Without an address the other three parts are blank, even though that row's
  // text holds both a name and a port. A value cut off before its closing quote or semicolon is
  // kept as far as it goes, as with "1.2" and "50".
  const Case cases[] = {
      {"full", full, {"Net", "Studio Mac", "192.168.1.5", "5004"}},
      {"no address", std::string("{ name = \"Studio\"; port = 5004; }"), {"Net", "", "", ""}},
      {"no description", std::nullopt, {"Net"}},
      {"no host name", std::string("{ address = \"10.0.0.1\"; }"), {"Net"}},
      {"host name without ;", std::string("{ address = \"10.0.0.1\"; name = \"Studio\" }"), {"Net"}},
      {"short tail", std::string("name = \"A\"; address = \"1.2"), {"Net", "A", "1.2", ""}},
      {"address at the very end", std::string("name = \"A\"; address"), {"Net", "A", "", ""}},
      {"no port =",
       std::string("address = \"192.168.1.5\"; name = \"Host\";"),
       {"Net", "Host", "192.168.1.5", ""}},
      {"port at the end",
       std::string("address = \"192.168.1.5\"; name = \"H\"; port = 50"),
       {"Net", "H", "192.168.1.5", "50"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MidiUtilities::parseRTPInfoFromEntity("Net", c.description), c.expected) << c.what;
}

TEST(MidiUtilities, JoinedForms) {
  EXPECT_EQ(MidiUtilities::getDeviceIDAsString({"Net", "H", "1.2.3.4", "5004"}), "Net:H:1.2.3.4:5004");
  // Empty parts keep their separators: four parts always give three colons.
  EXPECT_EQ(MidiUtilities::getDeviceIDAsString({"Net", "", "", ""}), "Net:::");
  EXPECT_EQ(MidiUtilities::getDeviceIDAsString({"Net"}), "Net");
  // Two parts match neither the one-part nor the four-part form, so there is no identifier at all
  // instead of a partial join.
  EXPECT_EQ(MidiUtilities::getDeviceIDAsString({"a", "b"}), std::nullopt);
  EXPECT_EQ(MidiUtilities::getDeviceIDAsStringFromEntity({"Net", "H", "1.2.3.4", "5004"}),
            "WiFI: Net:H:1.2.3.4 Host:5004");
  EXPECT_EQ(MidiUtilities::getDeviceIDAsStringFromEntity({"Net"}), "WiFI: Net");
  // The function takes parts or an endpoint, so the vector type is spelled out to say which one is
  // meant.
  EXPECT_EQ(MidiUtilities::getDeviceIDAsStringFromEntity(std::vector<std::string>{}), std::nullopt);
}

// The readers over what the back end lists: a card's port both ways (a
// device), another application's synth, a port that gives no channel count
// and our own ports (virtual endpoints, no device).
TEST(MidiUtilities, ReadersOfListedEndpoints) {
  using Texts = std::vector<std::string>;
  miditest::FakeMidiBackend backend;
  // After the reference, port name and client name come two flags. The synth has the first one
  // false and is expected to have no transmit channels, so the first goes with transmitting and
  // the second with receiving. The channel count and the device flag follow.
  const tarvo::MidiEndpoint keys{0x1800, "Keystation MIDI 1", "Keystation", true, true, 16, true};
  const tarvo::MidiEndpoint synth{0x8100, "Synth input port", "FLUID Synth", false, true, 16, false};
  backend.sourceList = {keys};
  backend.destinationList = {synth, {0x8200, "in", "Bare", false, true, 0, false}};
  ASSERT_TRUE(backend.open("Tarvo", nullptr));  // adds our source 0x8000 and destination 0x8001
  struct Case {
    uint32_t reference;
    const char* displayName;
    const char* receive;
    const char* transmit;
    const char* receiveMask;
  };
  // The last column is a mask with one bit for each channel: 16 channels give 2^16 - 1 = 65535. A
  // channel count of 0 reads as "unknown", in the mask too, and not as "0".
  const Case cases[] = {
      {0x1800, "Keystation:Keystation MIDI 1", "16", "16", "65535"},
      {0x8100, "FLUID Synth:Synth input port", "16", "unknown", "65535"},
      {0x8200, "Bare:in", "unknown", "unknown", "unknown"},
      {0x8000, "Tarvo:Tarvo", "unknown", "16", "unknown"},
      {0x8001, "Tarvo:Tarvo", "16", "unknown", "65535"},
  };
  std::vector<tarvo::MidiEndpoint> listed = backend.sources();
  for (const tarvo::MidiEndpoint& e : backend.destinations()) listed.push_back(e);
  // Two sources and three destinations make five, one for each row. As the references differ,
  // equal counts also mean that no row goes unused.
  ASSERT_EQ(listed.size(), std::size(cases));
  for (const tarvo::MidiEndpoint& e : listed) {
    // Rows are found by reference, so the order in which the back end lists its ports does not
    // matter.
    const Case* c = std::find_if(std::begin(cases), std::end(cases),
                                 [&](const Case& k) { return k.reference == e.reference; });
    // This has to stop the test, because the checks below read through the pointer.
    ASSERT_NE(c, std::end(cases)) << e.reference;
    EXPECT_EQ(MidiUtilities::getEndPointName(e), e.name) << c->displayName;
    EXPECT_EQ(MidiUtilities::getEndPointDisplayName(e), c->displayName);
    EXPECT_EQ(MidiUtilities::getEndPointMaxReceiveChannels(e), c->receive) << c->displayName;
    EXPECT_EQ(MidiUtilities::getEndPointMaxTransmitChannels(e), c->transmit) << c->displayName;
    EXPECT_EQ(MidiUtilities::getEndPointReceiveChannels(e), c->receiveMask) << c->displayName;
    EXPECT_EQ(MidiUtilities::getEndPointAdvanceScheduleTime(e), 0u) << c->displayName;
    EXPECT_FALSE(MidiConnection::initWithEndpoint(e).isNetworkSession) << c->displayName;
  }

  // A port with fewer channels receives on the first of them.
  EXPECT_EQ(MidiUtilities::getEndPointReceiveChannels({0x8300, "in", "Four", false, true, 4, false}), "15");

  // A device is described by its client's name: no network session, so no
  // four-part form.
  EXPECT_EQ(MidiUtilities::parseRTPInfo(keys), Texts{"Keystation"});
  EXPECT_EQ(MidiUtilities::parseRTPInfoFromEntity(keys), Texts{"Keystation"});
  EXPECT_EQ(MidiUtilities::getDeviceIDAsString(keys), "Keystation");
  EXPECT_EQ(MidiUtilities::getDeviceIDAsStringFromEntity(keys), "WiFI: Keystation");
  // A device gives one empty string here, which is not the same as an empty list.
  EXPECT_EQ(MidiUtilities::getInfoFromMIDIEndpointRef(keys), Texts{""});
  // A virtual endpoint by its identifier, with no device.
  EXPECT_EQ(MidiUtilities::parseRTPInfo(synth), Texts{"ID 33024"});
  // With no device behind it the entity form has no parts, and so no identifier two lines below.
  // The plain form falls back to the reference in decimal, 0x8100 = 33024.
  EXPECT_EQ(MidiUtilities::parseRTPInfoFromEntity(synth), Texts{});
  EXPECT_EQ(MidiUtilities::getDeviceIDAsString(synth), "ID 33024");
  EXPECT_EQ(MidiUtilities::getDeviceIDAsStringFromEntity(synth), std::nullopt);
  EXPECT_EQ(MidiUtilities::getInfoFromMIDIEndpointRef(synth),
            (Texts{"Virtual Midi Connection", "ID 33024", "Virtual ID 33024"}));
}

TEST(MidiConnection, FromAnEndpoint) {
  // Client 20 and port 1 pack into 20 * 256 + 1 = 5121, which is 0x1401.
  const MidiConnection src = MidiConnection::initAsSource({(20u << 8) | 1, "Port A", "Keyboard"});
  EXPECT_EQ(src.endpoint, 0x1401u);
  EXPECT_EQ(src.name, "Port A");
  EXPECT_EQ(src.displayName, "Keyboard:Port A");
  EXPECT_EQ(src.uniqueID, 0x1401u);
  EXPECT_TRUE(src.isSource);
  EXPECT_FALSE(src.isDestination);
  EXPECT_FALSE(src.isNetworkSession);
  EXPECT_FALSE(src.hasNotes || src.hasClocks);
  const MidiConnection dst = MidiConnection::initAsDestination({0x1500, "", "Synth"});
  EXPECT_TRUE(dst.isDestination);
  // An empty port name replaces the whole display name; the client's name is not shown by itself.
  EXPECT_EQ(dst.displayName, "unknown name");
}

// The sequencer names a port by its client and port numbers: every endpoint
// listed, the client's own included, has its own identifier, never the 0 of
// an unreadable one.
TEST(MidiConnection, UniqueIdentifiersFromClientAndPort) {
  miditest::FakeMidiBackend backend;
  backend.sourceList = {
      {0x1400, "Port A", "Keyboard"}, {0x1401, "Port B", "Keyboard"}, {0x1800, "Pads", "Pad"}};
  ASSERT_TRUE(backend.open("Tarvo", nullptr));  // lists its own source, 128:0
  // Client times 256 plus port: 0x1400 is 5120, 0x1800 is 6144 and the client's own 128:0 is
  // 32768. The own source is expected last, after the ones set above.
  const uint32_t expected[] = {5120, 5121, 6144, 32768};
  const std::vector<tarvo::MidiEndpoint> listed = backend.sources();
  ASSERT_EQ(listed.size(), std::size(expected));
  std::set<uint32_t> ids;
  for (size_t i = 0; i < listed.size(); ++i) {
    const MidiConnection c = MidiConnection::initAsSource(listed[i]);
    EXPECT_EQ(c.uniqueID, expected[i]) << listed[i].clientName << ":" << listed[i].name;
    ids.insert(c.uniqueID);
  }
  EXPECT_EQ(ids.size(), listed.size());
}

}  // namespace
