// Request frames byte for byte: header, values, padding, compression and
// encryption, and how reply frames are read back.
#include <string>
#include <vector>

#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

// The plain request frame the layout gives for Code with Area as it travels.
TBytes ExpectedFrame(uint16_t code, uint8_t compression, const TBytes& area) {
  // The division rounds 27 header bytes plus the area up to the next multiple of eight. An area of
  // 4 bytes gives 31, so 32; one of 13 gives exactly 40 and gets no padding.
  const size_t total = (27 + area.size() + 7) / 8 * 8;
  // The size field at offset 16 carries the padded total, while the area size at offset 23 leaves
  // the padding out. Between them lie the compression byte at 20 and the two code bytes at 21; the
  // area starts at 27.
  TBytes frame = Concat({Digest(kTestSignature), LE32(uint32_t(total)), {compression}, LE16(code),
                         LE32(uint32_t(area.size())), area});
  frame.resize(total, 0);
  return frame;
}

const TBytes kOk = ReplyFrame({.Values = {Value("ok")}});

TEST_F(RemoteTest, ARequestFrameIsLaidOutByTheHeaderTable) {
  StartPeer(Serve({ReplyFrame({.Values = {Value("ok")}, .Signature = kDefaultSignature})}));
  Connect();
  const std::vector<std::string> reply = Session->RemoteRequest(REQUEST_ADDPASSWORD, {"123456789"});
  ASSERT_EQ(Peer->Received().size(), 1u);
  const TBytes frame = Peer->Received()[0];
  ASSERT_EQ(frame.size(), 40u);
  // The code is written as 80, not by its constant, so the number on the wire is checked too. The
  // value takes 4 length bytes and 9 characters, 13 in all, and 27 + 13 = 40 needs no padding.
  EXPECT_EQ(frame, ExpectedFrame(80, 0, Value("123456789")));
  EXPECT_EQ(ReadLE32(frame, 16), 40u);
  EXPECT_EQ(ReadLE32(frame, 23), 13u);
  // The peer answered with the default signature's digest: accepted too.
  EXPECT_EQ(reply, std::vector<std::string>{"ok"});
  EXPECT_EQ(Session->LastRequestHeader().TotalSize, 40);
  EXPECT_EQ(Session->LastRequestHeader().Code, 80);
}

struct TSizeCase {
  std::vector<std::string> Values;
  size_t Total;
};

TEST_F(RemoteTest, FramesArePaddedToMultiplesOfEight) {
  const TSizeCase cases[] = {
      {{}, 32},            // 27 header bytes, rounded up
      {{""}, 32},          // 4 length bytes
      {{"ab", "c"}, 40},   // 6 + 5 = 11
      {{"1234"}, 40},      // 8 -> 35 -> 40
      {{std::string(13, 'x')}, 48},  // 17 -> 44 -> 48
  };
  // The peer has to answer each frame, because RemoteRequest waits for a reply before the next
  // case can be sent. An empty read ends the loop.
  StartPeer([](TPeerConnection& c, int) {
    while (!c.ReadFrame().empty()) c.Write(kOk);
  });
  Connect();
  for (const TSizeCase& k : cases) Session->RemoteRequest(REQUEST_PING, k.Values);
  const std::vector<TBytes> frames = Peer->Received();
  ASSERT_EQ(frames.size(), std::size(cases));
  for (size_t i = 0; i < frames.size(); ++i) {
    TBytes area;
    for (const std::string& v : cases[i].Values) area = Concat({area, Value(v)});
    EXPECT_EQ(frames[i].size(), cases[i].Total) << i;
    // ExpectedFrame fills up with zeros, so this comparison also requires the padding bytes to be
    // zero.
    EXPECT_EQ(frames[i], ExpectedFrame(REQUEST_PING, 0, area)) << i;
  }
}

struct TCompressionCase {
  int64_t Version;
  // Counts the four length bytes in front of the text as well as the text.
  int32_t AreaSize;
  uint8_t Byte;   // compression byte expected at offset 20
  int Level;      // level the area travels at
};

class RemoteCompressionTest : public RemoteTest, public testing::WithParamInterface<TCompressionCase> {};

TEST_P(RemoteCompressionTest, TheLevelFollowsTheAreaSizeAndTheServerVersion) {
  const TCompressionCase k = GetParam();
  // Value puts four length bytes before the text, so an area of 17 bytes needs 13 characters.
  std::string text(size_t(k.AreaSize - 4), 'a');
  // Steps of 7 modulo 23 run through 23 different letters before repeating: a, h, o, v, f and so
  // on.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i * 7 % 23);
  StartPeer(Serve({kOk}));
  Session->SetCompression(9);
  Connect(k.Version);
  Session->RemoteRequest(REQUEST_PING, {text});
  const TBytes frame = Peer->Received().at(0);
  EXPECT_EQ(frame[20], k.Byte);
  const TBytes area = Value(text);
  // At level 0 the area travels as it is, although the compression byte may be 90 and not 0.
  // Otherwise the deflated bytes must match exactly, and the area size in the header is the
  // deflated one.
  const TBytes travels = k.Level == 0 ? area : Deflate(area, k.Level);
  EXPECT_EQ(frame, ExpectedFrame(REQUEST_PING, k.Byte, travels));
  EXPECT_EQ(RequestValues(frame), std::vector<TBytes>{Bytes(text)});
}

// The session's level is 9 in each case. For 44400 the cases sit on both sides of two limits: 16
// bytes go plain, 17 to 1024 at level 1, and 1025 at the session's level. For 41000 even 16 bytes
// travel at level 9.
INSTANTIATE_TEST_SUITE_P(Levels, RemoteCompressionTest,
                         testing::Values(TCompressionCase{44400, 16, 90, 0},
                                         TCompressionCase{44400, 17, 91, 1},
                                         TCompressionCase{44400, 1024, 91, 1},
                                         TCompressionCase{44400, 1025, 9, 9},
                                         TCompressionCase{41100, 16, 90, 0},
                                         TCompressionCase{41000, 16, 9, 9},
                                         TCompressionCase{41000, 17, 9, 9},
                                         TCompressionCase{41000, 1025, 9, 9}));

TEST_F(RemoteTest, CompressionZeroSendsPlain) {
  StartPeer(Serve({kOk}));
  Connect(44400);
  Session->RemoteRequest(REQUEST_PING, {std::string(5000, 'z')});
  EXPECT_EQ(Peer->Received().at(0)[20], 0);
  EXPECT_EQ(Peer->Received().at(0), ExpectedFrame(REQUEST_PING, 0, Value(std::string(5000, 'z'))));
}

// The test sets no compression on the session, so the reader has to go by each reply's own byte:
// 90 means a plain area, 91 and 6 a deflated one.
TEST_F(RemoteTest, RepliesAreInflatedOnlyWhenALevelWasUsed) {
  const TBytes value = Value(std::string(300, 'q'));
  StartPeer(Serve({ReplyFrame({.Values = {value}, .CompressionByte = 90}),
                   ReplyFrame({.Values = {value}, .CompressionByte = 91}),
                   ReplyFrame({.Values = {value}, .CompressionByte = 6})}));
  Connect();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Session->RemoteRequest(REQUEST_PING), std::vector<std::string>{std::string(300, 'q')}) << i;
}

TEST_F(RemoteTest, EncryptedFramesKeepSignatureSizeAndTailPlain) {
  const std::string password = "Chiave segreta";
  // Both settings must precede Connect, since a connected session ignores them.
  Session->SetIsEncrypted(true);
  Session->SetEncryptPassword(password);
  StartPeer(Serve({ReplyFrame({.Values = {Value("risposta")}, .CipherPassword = password})}));
  Connect();
  const std::vector<std::string> reply = Session->RemoteRequest(REQUEST_ADDPASSWORD, {"123456789"});
  const TBytes plain = ExpectedFrame(80, 0, Value("123456789"));
  TBytes frame = Peer->Received().at(0);
  ASSERT_EQ(frame.size(), 40u);
  // The digest and the size fill the first 20 bytes. Of the 20 that follow in this frame, 16 are
  // enciphered, from the compression byte on, and the last 4 stay plain.
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 20, plain.begin()));
  EXPECT_TRUE(std::equal(frame.begin() + 36, frame.end(), plain.begin() + 36));
  EXPECT_FALSE(std::equal(frame.begin() + 20, frame.begin() + 36, plain.begin() + 20));
  // Decipher works on the frame in place, so the comparisons of the enciphered bytes have to come
  // before it.
  Decipher(frame, password);
  EXPECT_EQ(frame, plain);
  EXPECT_EQ(RequestValues(frame), std::vector<TBytes>{Bytes("123456789")});
  EXPECT_EQ(reply, std::vector<std::string>{"risposta"});
}

TEST_F(RemoteTest, EveryEncryptedFrameStartsAFreshChain) {
  const std::string password = "Chiave";
  Session->SetIsEncrypted(true);
  Session->SetEncryptPassword(password);
  const TBytes reply = ReplyFrame({.Values = {Value("r")}, .CipherPassword = password});
  StartPeer(Serve({reply, reply}));
  Connect();
  Session->RemoteRequest(REQUEST_PING, {"same"});
  Session->RemoteRequest(REQUEST_PING, {"same"});
  // Equal requests give equal bytes only if no cipher state is carried over from the first frame
  // to the second.
  EXPECT_EQ(Peer->Received().at(0), Peer->Received().at(1));
}

TEST_F(RemoteTest, EncryptionSettingsKeepTheirValueWhileConnected) {
  // No replies are needed, as nothing is requested after the connect.
  StartPeer(Serve({}));
  Connect();
  Session->SetIsEncrypted(true);
  Session->SetEncryptPassword("other");
  Session->SetIsRemote(false);
  EXPECT_FALSE(Session->IsEncrypted());
  EXPECT_EQ(Session->EncryptPassword(), "vuzizavezud");
  EXPECT_TRUE(Session->IsRemote());
}

}  // namespace
}  // namespace corvane::testpeer
