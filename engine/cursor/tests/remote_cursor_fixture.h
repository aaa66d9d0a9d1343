// The fixture of the remote cursor tests: a remote session connected to a
// test peer that answers the directory's and the cursor's own requests,
// with scripted replies per request code, and one cursor on "Clienti".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_directory.h"
#include "remote_cursor_images.h"
#include "remote_fixture.h"

namespace corvane::testpeer {

inline constexpr uint32_t kDirectoryID = 9, kCursorID = 21;

inline constexpr uint32_t kPeerFilterID = 41;

inline const TInfo kOpened{.Sequence = 0, .Record = 0, .Bookmark = LE32(0), .BOF = true};

class RemoteCursorTest : public RemoteTest {
 protected:
  // The peer answers the directory's and the cursor's own requests; a
  // request code in Replies gets its replies in turn (the last repeats).
  // A request of a code in Scripted is served by its script instead, which
  // writes the frames and reads the answers itself.
  using TScripted = std::map<uint16_t, std::function<void(TPeerConnection&)>>;
  void Start(std::map<uint16_t, std::vector<TBytes>> replies = {}, TBytes open = {}, TScripted scripted = {},
             int64_t version = 44400) {
    if (open.empty()) open = ValuesReply(Join({StaticInfo(false, TableFields()), CursorInfo(kOpened), {{0}}}));
    auto counts = std::make_shared<std::map<uint16_t, size_t>>();
    const TAnswer answer = [replies, open, counts](const TBytes& frame, int) {
      const uint16_t code = FrameCode(frame);
      if (auto it = replies.find(code); it != replies.end()) {
        size_t& n = (*counts)[code];
        return it->second.at(std::min(n++, it->second.size() - 1));
      }
      switch (code) {
        case REQUEST_OPENDATADIR: return ValuesReply({LE32(kDirectoryID), {0}});
        case REQUEST_CREATECURSOR: return ValuesReply({LE32(kCursorID)});
        case REQUEST_OPENCURSOR: return open;
        // A filter the cursor adds is kept by the peer under a handle.
        case REQUEST_ADDCALLBACKFILTER: return ValuesReply({LE32(kPeerFilterID)});
        case REQUEST_ADDEXPRFILTER: return ValuesReply({LE32(kPeerFilterID), {0}});
        default: return ReplyFrame({});
      }
    };
    StartPeer([answer, scripted](TPeerConnection& c, int index) {
      for (;;) {
        const TBytes frame = c.ReadFrame();
        if (frame.empty()) return;
        if (auto it = scripted.find(FrameCode(frame)); it != scripted.end()) it->second(c);
        else c.Write(answer(frame, index));
      }
    });
    Connect(version);
    Directory = dynamic_cast<TDataDirectory*>(Session->OpenDataDirectory("Pratiche", "", false, false, false));
  }
  void TearDown() override {
    Cursor.reset();
    if (Directory) Session->CloseDataDirectory(Directory, true);
    RemoteTest::TearDown();
  }
  void Open() {
    Cursor = std::make_unique<TDataCursor>(*Directory);
    Cursor->SetTableName("Clienti");
    Cursor->OpenCursor();
  }
  // The values of the one request of that code.
  std::vector<TBytes> Sent(uint16_t code, size_t index = 0) {
    return RequestValues(FramesWithCode(code).at(index));
  }
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Cursor;
};

}  // namespace corvane::testpeer
