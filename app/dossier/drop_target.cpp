/*
 * Gives a widget drop handling through an event filter on the surface that receives the drag
 * events. Each enter, move and drop asks the accepting function again; a drop that passes has its
 * data copied and handed to the drop function. The object is a child of the acceptor and lives as
 * long as it does.
 */
#include "app/dossier/drop_target.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace arv {

bool HasDroppedUrls(const QMimeData& Data) { return Data.hasUrls(); }

DropTarget::DropTarget(QWidget& Acceptor, Accepts Accept, Drop OnDrop)
    : QObject(&Acceptor), accepts_(std::move(Accept)), drop_(std::move(OnDrop)) {}

DropTarget* DropTarget::Install(QWidget& Acceptor, Accepts Accept, Drop OnDrop) {
  auto* target = new DropTarget(Acceptor, std::move(Accept), std::move(OnDrop));
  // Drops on an item view arrive at its viewport.
  QWidget* surface = &Acceptor;
  if (auto* area = qobject_cast<QAbstractScrollArea*>(&Acceptor)) surface = area->viewport();
  Acceptor.setAcceptDrops(true);
  surface->setAcceptDrops(true);
  surface->installEventFilter(target);
  return target;
}

bool DropTarget::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* drag = static_cast<QDragMoveEvent*>(Event);
      if (drag->mimeData() == nullptr || !accepts_(*drag->mimeData())) {
        drag->ignore();
        // True ends the event here; otherwise the widget's own drag handling could still accept
        // it.
        return true;
      }
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(Event);
      if (drop->mimeData() == nullptr || !accepts_(*drop->mimeData())) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // A copy: the handler may run dialogs that end the drag's data.
      QMimeData data;
      for (const QString& format : drop->mimeData()->formats()) data.setData(format, drop->mimeData()->data(format));
      if (drop->mimeData()->hasUrls()) data.setUrls(drop->mimeData()->urls());
      // Runs after accept, so the event is already answered if the handler opens a dialog.
      drop_(data);
      return true;
    }
    default: return QObject::eventFilter(Watched, Event);
  }
}

}  // namespace arv
