/*
 * Turns a menu command code into a request to the tray helper. RequestFromTrayHelper looks the
 * code up in a fixed table, makes sure with the user's help that the helper is running, shows the
 * matching page and sends the request. The two functions before it give the message number and the
 * message name of a request.
 */
#include "app/store/tray_helper_request.h"

#include "app/store/message_boxes.h"

namespace arv {

namespace {

struct RequestCommand {
  int Code;
  TrayRequest What;
  const char* Link;
};

// Codes 29 and 80 open the same page but differ in the request they send.
constexpr RequestCommand kRequestCommands[] = {
    {14, TrayRequest::Subjects, "dxNavBar1ItemCOMMITTENTI"},
    {15, TrayRequest::Professional, "dxNavBar1ItemTECNICO"},
    {29, TrayRequest::Subjects, "dxNavBar1ItemORGANIGRAMMA"},
    {80, TrayRequest::WholeChart, "dxNavBar1ItemORGANIGRAMMA"},
};

}  // namespace

int64_t TrayRequestMessage(TrayRequest What) {
  switch (What) {
    case TrayRequest::Subjects:
    case TrayRequest::Register: return TrayAppMsgSubjects;
    case TrayRequest::Professional: return TrayAppMsgSingle;
    case TrayRequest::WholeChart: return TrayAppMsgOrg;
  }
  // Reached just for a value outside the enumeration, since each enumerator returns above.
  return 0;
}

const char* TrayRequestName(TrayRequest What) {
  switch (What) {
    case TrayRequest::Subjects: return "CALL_KQ7_TO_DIVIZIZOROR";
    case TrayRequest::Professional:
    case TrayRequest::Register: return "CALL_KQ7_TO_DIVIZIZOROR_SINGLE";
    case TrayRequest::WholeChart: return "CALL_KQ7_TO_DIVIZIZOROR_ORG";
  }
  return "";
}

bool RequestFromTrayHelper(IAppServices& Services, ITrayHelperRequests& Helper, int Code,
                           const std::function<void(const QString& Link)>& ShowPage) {
  const RequestCommand* command = nullptr;
  for (const RequestCommand& c : kRequestCommands)
    if (c.Code == Code) command = &c;
  if (command == nullptr) return false;
  // Each OK detects the helper again and repeats the checks on the fresh state, until it runs or
  // the user cancels.
  for (;;) {
    if (command->What == TrayRequest::WholeChart && !Helper.HelperState().TrayHelperImportsDossiers) {
      ShowInfo(Services, QString::fromUtf8(kTrayHelperOutdated));
      return false;
    }
    if (Helper.HelperState().TrayHelperRunning) break;
    if (!AskOkCancel(Services, QString::fromUtf8(kTrayHelperNotRunning), MsgDlgBtn::Cancel)) return false;
    Helper.RedetectTrayHelper();
  }
  // Comes after the checks, so a refused or cancelled request leaves the current page showing.
  ShowPage(QString::fromLatin1(command->Link));
  return Helper.SendTrayRequest(command->What);
}

}  // namespace arv
