// IPraticaView: what PraticaFormLogic asks of the dossier window's widgets
// beyond the display of IPraticaWindow: its bounds, the skin, the pages of
// cxPageControlMAIN and a repaint. TPraticaForm implements it; the logic's
// tests use a recording one.
//
// Threads: the user-interface thread.
#pragma once

#include <QRect>
#include <QString>

namespace arv {

class IPraticaView {
 public:
  virtual ~IPraticaView() = default;
  // The bounds the window takes when it is not maximised.
  virtual void SetRestoredBounds(const QRect& Bounds) = 0;
  // Applies the program's skin to the frame and every dossier window.
  virtual void ApplySkin() = 0;
  // The first page of cxPageControlMAIN and of cxPageControlDETTAGLIOSOGGETTO.
  virtual void ShowFirstPages() = 0;
  // Makes the page named Page (a cxTabSheet* name) the one on show.
  virtual void ShowPage(const QString& Page) = 0;
  virtual QString CurrentPage() const = 0;
  // Repaints the window at once (after a question box).
  virtual void Refresh() = 0;
};

}  // namespace arv
