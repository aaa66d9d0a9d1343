/*
 * Builds a scrolling column of collapsible groups of link buttons and keeps the clicked link
 * checked. A click goes from the button through its group's LinkClicked to the bar, which corrects
 * the checks before emitting its own signal; an expansion goes through OnExpanded, which collapses
 * the accordion's other members first. No state is kept beside the widgets: a header's check is
 * the group's expansion, a link's check the selection.
 */
#include "app/ui/nav_bar.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace arv {

NavBarGroup::NavBarGroup(const QString& Name, const QString& Caption, QWidget* Parent) : QWidget(Parent) {
  setObjectName(Name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 2);
  layout->setSpacing(0);
  header_ = new QToolButton(this);
  header_->setObjectName(Name + QStringLiteral("Header"));
  header_->setText(Caption);
  header_->setCheckable(true);
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);
  layout->addWidget(header_);
  body_ = new QWidget(this);
  links_ = new QVBoxLayout(body_);
  links_->setContentsMargins(12, 2, 2, 4);
  links_->setSpacing(0);
  layout->addWidget(body_);
  // Connected before the setChecked below, so that first toggle sets the arrow and shows the body.
  // The GroupExpanded it emits reaches nobody, as the group is still being constructed.
  connect(header_, &QToolButton::toggled, this, [this](bool On) {
    header_->setArrowType(On ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(On);
    if (On) emit GroupExpanded(objectName());
  });
  header_->setChecked(true);
}

QString NavBarGroup::Caption() const { return header_->text(); }

bool NavBarGroup::Expanded() const { return header_->isChecked(); }

// Setting the state the header already has toggles nothing and emits nothing.
void NavBarGroup::SetExpanded(bool Value) { header_->setChecked(Value); }

QAbstractButton* NavBarGroup::AddLink(const QString& Name, const QString& Caption) {
  auto* link = new QPushButton(Caption, body_);
  link->setObjectName(Name);
  link->setFlat(true);
  link->setCheckable(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 6px;"));
  link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  links_->addWidget(link);
  // Listens to clicked, not toggled, so SelectLink can change the checks without emitting
  // LinkClicked.
  connect(link, &QPushButton::clicked, this, [this, Name] { emit LinkClicked(Name); });
  return link;
}

QList<QAbstractButton*> NavBarGroup::Links() const {
  // Relies on AddLink parenting each button directly to body_ and appending it to the layout at
  // once: creation order is then display order.
  return body_->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
}

NavBar::NavBar(const QString& Name, QWidget* Parent) : QWidget(Parent) {
  setObjectName(Name);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Captions cannot be scrolled sideways, so minimumSizeHint has to keep the bar wide enough for
  // them.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  inner_ = new QWidget(scroll_);
  groups_ = new QVBoxLayout(inner_);
  groups_->setContentsMargins(2, 2, 2, 2);
  groups_->setSpacing(2);
  // The stretch takes the spare height and keeps the groups packed at the top. It must stay the
  // last item; AddGroup inserts in front of it.
  groups_->addStretch(1);
  scroll_->setWidget(inner_);
  outer->addWidget(scroll_);
}

QSize NavBar::minimumSizeHint() const {
  // The widest caption and room for the scroll bar, whether it shows or not.
  return {inner_->sizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2, 120};
}

NavBarGroup* NavBar::AddGroup(const QString& Name, const QString& Caption, bool Expanded) {
  auto* group = new NavBarGroup(Name, Caption, groups_->parentWidget());
  groups_->insertWidget(groups_->count() - 1, group);
  // Set before the signals are connected, so the initial state neither collapses accordion members
  // nor emits GroupExpanded from the bar.
  group->SetExpanded(Expanded);
  connect(group, &NavBarGroup::LinkClicked, this, [this](const QString& Link) {
    // A click on the link already chosen has just unchecked it; this checks it again before
    // listeners hear of the click.
    SelectLink(Link);
    emit LinkClicked(Link);
  });
  connect(group, &NavBarGroup::GroupExpanded, this, &NavBar::OnExpanded);
  return group;
}

QList<NavBarGroup*> NavBar::Groups() const {
  QList<NavBarGroup*> groups;
  // The stretch item has no widget, so the cast gives null and it is skipped.
  for (int i = 0; i < groups_->count(); ++i)
    if (auto* group = qobject_cast<NavBarGroup*>(groups_->itemAt(i)->widget())) groups << group;
  return groups;
}

NavBarGroup* NavBar::Group(const QString& Name) const { return findChild<NavBarGroup*>(Name); }

QAbstractButton* NavBar::Link(const QString& Name) const {
  for (NavBarGroup* group : Groups())
    for (QAbstractButton* link : group->Links())
      if (link->objectName() == Name) return link;
  return nullptr;
}

void NavBar::SetAccordion(const QStringList& GroupNames) { accordion_ = GroupNames; }

void NavBar::SelectLink(const QString& Name) {
  // A name that no link has leaves all of them unchecked.
  for (NavBarGroup* group : Groups())
    for (QAbstractButton* link : group->Links()) link->setChecked(link->objectName() == Name);
}

QString NavBar::SelectedLink() const {
  for (NavBarGroup* group : Groups())
    for (QAbstractButton* link : group->Links())
      if (link->isChecked()) return link->objectName();
  return {};
}

// Collapsing a member emits no GroupExpanded, so this does not call itself again. The bar's signal
// comes last, when the other members are already collapsed.
void NavBar::OnExpanded(const QString& Group) {
  if (accordion_.contains(Group))
    for (const QString& other : accordion_)
      if (other != Group)
        if (NavBarGroup* group = this->Group(other)) group->SetExpanded(false);
  emit GroupExpanded(Group);
}

}  // namespace arv
