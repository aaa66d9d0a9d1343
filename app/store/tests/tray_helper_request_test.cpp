/*
 * Checks how a menu command becomes a request to the tray helper: the helper's version and
 * presence are tested, the user is asked to start it if needed, and then a page is opened and a
 * request is sent. Each case feeds a command code, a helper state and queued answers to
 * RequestFromTrayHelper. The fake helper and the fake services record what happened, and the test
 * compares those records with the case. A last test pins the number and name of each request.
 */
#include "app/store/tray_helper_request.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "app/store/message_boxes.h"
#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

// The frame's side: a helper that a detection may bring up, and the
// requests sent.
class FakeHelper : public ITrayHelperRequests {
 public:
  const TrayHelperState& HelperState() const override { return state; }
  // Acts as if the user had started the helper in the meantime. HelperState returns a reference to
  // the same member, so the code under test sees the new state after this call.
  void RedetectTrayHelper() override {
    ++Detections;
    state = AfterDetection;
  }
  // Sending succeeds every time, so a false result in a case comes from the checks made before it.
  bool SendTrayRequest(TrayRequest What) override {
    Sent.push_back(What);
    return true;
  }
  void SetProfessionalsImport(std::function<void()>) override {}
  TrayHelperState state, AfterDetection;
  int Detections = 0;
  std::vector<TrayRequest> Sent;
};

TrayHelperState Helper(bool Running, bool ImportsDossiers) {
  TrayHelperState s;
  s.TrayHelperRunning = Running;
  s.TrayHelperImportsDossiers = ImportsDossiers;
  return s;
}

// Answers are used up in order, one for each time the start question appears. Messages lists every
// dialog in order, including the one that only reports an outdated helper. Detections counts how
// often the helper was looked for again.
struct RequestCase {
  const char* Name;
  int Code;
  TrayHelperState Before, AfterDetection;
  std::vector<ModalResult> Answers;  // to the "start the helper" question
  bool Sent;
  std::vector<TrayRequest> Requests;
  QStringList Pages;
  QStringList Messages;
  int Detections;
};

const QString kStart = WithFinalPeriod(QString::fromUtf8(kTrayHelperNotRunning));
const QString kOutdated = WithFinalPeriod(QString::fromUtf8(kTrayHelperOutdated));

class TrayHelperRequestTest : public testing::TestWithParam<RequestCase> {};

TEST_P(TrayHelperRequestTest, AsksShowsThePageAndSends) {
  const RequestCase& c = GetParam();
  FakeAppServices services;
  // Answers must be queued before the request runs, because the dialogs take them during the call.
  for (ModalResult a : c.Answers) services.QueueAnswer(a);
  FakeHelper helper;
  helper.state = c.Before;
  helper.AfterDetection = c.AfterDetection;
  QStringList pages;
  EXPECT_EQ(RequestFromTrayHelper(services, helper, c.Code, [&](const QString& Link) { pages << Link; }), c.Sent);
  EXPECT_EQ(helper.Sent, c.Requests);
  EXPECT_EQ(pages, c.Pages);
  EXPECT_EQ(helper.Detections, c.Detections);
  QStringList messages;
  for (const FakeCall& call : services.Dialogs()) {
    messages << call.Text;
    // Only the start question offers a choice, so its buttons are checked here. Cancel is the
    // default, which keeps a stray Enter from confirming.
    if (call.Text == kStart) {
      EXPECT_EQ(call.Buttons, MsgDlgButtons(MsgDlgButton::Ok | MsgDlgButton::Cancel));
      EXPECT_EQ(call.DefaultButton, MsgDlgBtn::Cancel);
    }
  }
  EXPECT_EQ(messages, c.Messages);
}

// kOld runs but can't import dossiers, which is enough for all commands used here except the whole
// chart.
const TrayHelperState kNone = Helper(false, false), kOld = Helper(true, false), kNew = Helper(true, true);

// Code 29 sends the same request as 14 and differs only in the page opened. Code 80 alone needs a
// helper that imports dossiers. In OkUntilCancel, Ok leads to one detection that finds nothing,
// the question comes again and Cancel ends it: two messages, one detection, nothing sent. Code 22
// is no helper command and does nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Commands, TrayHelperRequestTest,
    testing::Values(
        RequestCase{"Subjects", 14, kOld, kOld, {}, true, {TrayRequest::Subjects}, {"dxNavBar1ItemCOMMITTENTI"}, {}, 0},
        RequestCase{"Technician", 15, kOld, kOld, {}, true, {TrayRequest::Professional}, {"dxNavBar1ItemTECNICO"}, {}, 0},
        RequestCase{"ChartMember", 29, kOld, kOld, {}, true, {TrayRequest::Subjects}, {"dxNavBar1ItemORGANIGRAMMA"}, {}, 0},
        RequestCase{"WholeChart", 80, kNew, kNew, {}, true, {TrayRequest::WholeChart}, {"dxNavBar1ItemORGANIGRAMMA"}, {}, 0},
        // The update message comes even when no helper runs.
        RequestCase{"WholeChartNeedsANewerHelper", 80, kNone, kNone, {}, false, {}, {}, {kOutdated}, 0},
        RequestCase{"NotRunningCancel", 14, kNone, kOld, {ModalResult::Cancel}, false, {}, {}, {kStart}, 0},
        RequestCase{"NotRunningOkThenFound", 15, kNone, kOld, {ModalResult::Ok}, true, {TrayRequest::Professional},
                    {"dxNavBar1ItemTECNICO"}, {kStart}, 1},
        RequestCase{"OkUntilCancel", 29, kNone, kNone, {ModalResult::Ok, ModalResult::Cancel}, false, {}, {},
                    {kStart, kStart}, 1},
        // Found at last, but too old for a whole chart: starts over at the version check.
        RequestCase{"OkFindsAnOldHelperForAWholeChart", 80, Helper(false, true), kOld, {ModalResult::Ok}, false, {},
                    {}, {kStart, kOutdated}, 1},
        RequestCase{"OtherCode", 22, kOld, kOld, {}, false, {}, {}, {}, 0}),
    [](const testing::TestParamInfo<RequestCase>& Info) { return std::string(Info.param.Name); });

// Neither the number nor the name identifies a request by itself. Register shares its number with
// Subjects and its name with Professional.
TEST(TrayRequestCatalogue, NumbersAndNames) {
  EXPECT_EQ(TrayRequestMessage(TrayRequest::Subjects), 0x8001);
  EXPECT_EQ(TrayRequestMessage(TrayRequest::Professional), 0x8002);
  EXPECT_EQ(TrayRequestMessage(TrayRequest::WholeChart), 0x8006);
  EXPECT_EQ(TrayRequestMessage(TrayRequest::Register), 0x8001);
  EXPECT_STREQ(TrayRequestName(TrayRequest::Subjects), "CALL_KQ7_TO_DIVIZIZOROR");
  EXPECT_STREQ(TrayRequestName(TrayRequest::Professional), "CALL_KQ7_TO_DIVIZIZOROR_SINGLE");
  EXPECT_STREQ(TrayRequestName(TrayRequest::WholeChart), "CALL_KQ7_TO_DIVIZIZOROR_ORG");
  EXPECT_STREQ(TrayRequestName(TrayRequest::Register), "CALL_KQ7_TO_DIVIZIZOROR_SINGLE");
}

}  // namespace
}  // namespace arv
