// IAttachmentLister: fills the attachment list of a page for the record
// that owns it: the list view View (cxGridSOGALLEGATITableView1,
// cxGridDOCALLEGATITableView1), the owner's IDUNICO and the tag of its
// files in the working folder ("$SOG$", "$DOC$"). The attachment commands
// implement it; until then RecordingAttachmentLister keeps the calls.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>

namespace arv {

class IAttachmentLister {
 public:
  virtual ~IAttachmentLister() = default;
  virtual void LoadAttachmentList(const QString& View, int OwnerId, const QString& Tag) = 0;
};

// Records each call as "View OwnerId Tag".
class RecordingAttachmentLister : public IAttachmentLister {
 public:
  void LoadAttachmentList(const QString& View, int OwnerId, const QString& Tag) override {
    Calls << View + u' ' + QString::number(OwnerId) + u' ' + Tag;
  }
  QStringList Calls;
};

}  // namespace arv
