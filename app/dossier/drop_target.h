// DropTarget: makes a widget (an item view: its viewport) take drops of
// one kind. Accepts says whether a drag's data is taken; a move becomes a
// copy; Drop gets the data of an accepted drop.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <functional>

class QMimeData;
class QWidget;

namespace arv {

class DropTarget : public QObject {
  Q_OBJECT

 public:
  using Accepts = std::function<bool(const QMimeData&)>;
  using Drop = std::function<void(const QMimeData&)>;

  // Installs a target on Acceptor, owned by it.
  static DropTarget* Install(QWidget& Acceptor, Accepts Accept, Drop OnDrop);

  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  DropTarget(QWidget& Acceptor, Accepts Accept, Drop OnDrop);

  Accepts accepts_;
  Drop drop_;
};

// The data of a file drop: it carries URLs.
bool HasDroppedUrls(const QMimeData& Data);

}  // namespace arv
