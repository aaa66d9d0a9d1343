// RequestFromTrayHelper: a window's command that asks the companion's tray
// helper to send data (a subject, the technician, one chart member or a
// whole chart). The request only asks; the helper's answer reaches the
// frame, which imports it into the page the command put on show.
//
// ITrayHelperRequests is the frame's side a window reaches through the
// context (AppContext::TrayHelperRequests): the detected state, detection
// again, and the send by the protocol detected.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>

#include "app/store/app_services.h"
#include "app/store/tray_helper.h"

namespace arv {

inline constexpr const char* kTrayHelperOutdated =
    "Per l'utilizzo della funzione è necessario aggiornare KEVO SysTray installando l'ultima versione di KEVO "
    "Studio Tecnico";
inline constexpr const char* kTrayHelperNotRunning =
    "Per l'importazione dati da KEVO Studio Tecnico è necessario che KEVO SysTray sia in esecuzione.\n\n"
    "Una volta avviato KEVO SysTray premere il pulsante OK";

// What is asked: subjects (also a chart member), the technician, a whole
// chart, and the professionals the register asks for (0x8001, or the
// technician's registered name).
enum class TrayRequest { Subjects, Professional, WholeChart, Register };

// The request of each kind: the application message and the registered
// name the helper listens for.
int64_t TrayRequestMessage(TrayRequest What);
const char* TrayRequestName(TrayRequest What);

class ITrayHelperRequests {
 public:
  virtual ~ITrayHelperRequests() = default;
  virtual const TrayHelperState& HelperState() const = 0;
  // Detects the helper again (the user has started it).
  virtual void RedetectTrayHelper() = 0;
  // Sends the request by the detected protocol; false when nothing was
  // sent (no helper found, or a conflicting program kept running).
  virtual bool SendTrayRequest(TrayRequest What) = 0;
  // The open register of professionals' import of the exchange file, run
  // for the helper's answer while no dossier window is active; the register
  // sets it when it opens and clears it (an empty function) when it closes.
  virtual void SetProfessionalsImport(std::function<void()> Import) = 0;
};

// The commands 14 (subjects), 15 (technician), 29 (chart member) and 80
// (whole chart): 80 needs a helper that hands over whole charts; without a
// helper the user is asked to start it (OK detects again and starts over,
// Cancel stops); then ShowPage gets the link of the receiving page
// (dxNavBar1ItemCOMMITTENTI, dxNavBar1ItemTECNICO, dxNavBar1ItemORGANIGRAMMA)
// and the request is sent. False when nothing was sent; another code does
// nothing.
bool RequestFromTrayHelper(IAppServices& Services, ITrayHelperRequests& Helper, int Code,
                           const std::function<void(const QString& Link)>& ShowPage);

}  // namespace arv
