// NavBar: the navigation bar of a window: groups one under the other, each
// a header that expands or collapses it and a list of link buttons. A group
// is a NavBarGroup named after its component ("dxNavBar1GroupDETTAGLI"), a
// link a flat left-aligned button named after its item
// ("dxNavBar1ItemTECNICO"), so that
// the window's code finds both by object name. A group may belong to an
// accordion: expanding one of its members collapses the others. The bar is
// never narrower than its widest caption.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace arv {

class NavBarGroup : public QWidget {
  Q_OBJECT

 public:
  NavBarGroup(const QString& Name, const QString& Caption, QWidget* Parent);

  QString Caption() const;
  bool Expanded() const;
  // Shows or hides the links; GroupExpanded is emitted on expanding.
  void SetExpanded(bool Value);
  QAbstractButton* AddLink(const QString& Name, const QString& Caption);
  // The links in order.
  QList<QAbstractButton*> Links() const;
  QToolButton* Header() const { return header_; }

 signals:
  void GroupExpanded(const QString& Group);
  void LinkClicked(const QString& Link);

 private:
  QToolButton* header_;
  QWidget* body_;
  QVBoxLayout* links_;
};

class NavBar : public QWidget {
  Q_OBJECT

 public:
  NavBar(const QString& Name, QWidget* Parent);

  NavBarGroup* AddGroup(const QString& Name, const QString& Caption, bool Expanded);
  QList<NavBarGroup*> Groups() const;
  NavBarGroup* Group(const QString& Name) const;
  QAbstractButton* Link(const QString& Name) const;
  // Groups of which at most one is expanded.
  void SetAccordion(const QStringList& GroupNames);
  // Marks the link as the chosen one (checked); the others are unchecked.
  void SelectLink(const QString& Name);
  QString SelectedLink() const;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override { return minimumSizeHint(); }

 signals:
  void LinkClicked(const QString& Link);
  void GroupExpanded(const QString& Group);

 private:
  void OnExpanded(const QString& Group);

  QScrollArea* scroll_;
  QWidget* inner_;
  QVBoxLayout* groups_;
  QStringList accordion_;
};

}  // namespace arv
