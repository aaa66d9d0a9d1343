// ScriptedItemDialogs: the item dialog (IItemDialogs) answering from a
// queue of scripted answers, one per request, and keeping what was asked.
// A request with no answer queued fails the test and is cancelled.
#pragma once

#include <gtest/gtest.h>

#include <QQueue>
#include <QString>
#include <QStringList>

#include "app/ui/item_dialog.h"

namespace arv {

class ScriptedItemDialogs : public IItemDialogs {
 public:
  struct Answer {
    bool Ok = true;
    QString Label, Kind, Question1 = QStringLiteral("SI"), Question2 = QStringLiteral("NO");
    QString Type = QStringLiteral("2");  // AskNewTypedItem: "1" category, "2" entry
    bool SubLevel = false;               // AskNewTypedItem: the button was down
  };
  void Queue(Answer A) { answers_.enqueue(std::move(A)); }
  QStringList Asked;  // the request and the label it was given

  bool AskNewCategory(QString& Label) override { return Take(QStringLiteral("categoria"), Label, nullptr); }
  bool AskNewItem(QString& Label, QString& Kind, QString& Question1, QString& Question2) override {
    Answer a;
    if (!Take(QStringLiteral("voce"), Label, &a)) return false;
    Kind = a.Kind;
    Question1 = a.Question1;
    Question2 = a.Question2;
    return true;
  }
  bool AskRenameItem(QString& Label) override { return Take(QStringLiteral("rinomina ") + Label, Label, nullptr); }
  bool AskNewTypedItem(bool OfferSubLevel, QString& Label, QString& Kind, QString& Question1, QString& Question2,
                       bool& SubLevel, QString& Type) override {
    Answer a;
    if (!Take(QStringLiteral("voce tipizzata"), Label, &a)) return false;
    Kind = a.Kind;
    Question1 = a.Question1;
    Question2 = a.Question2;
    SubLevel = OfferSubLevel && a.SubLevel;
    Type = a.Type;
    return true;
  }

 private:
  bool Take(const QString& Request, QString& Label, Answer* Out) {
    Asked << Request;
    EXPECT_FALSE(answers_.isEmpty()) << Request.toStdString();
    if (answers_.isEmpty()) return false;
    const Answer a = answers_.dequeue();
    if (!a.Ok) return false;
    Label = a.Label;
    if (Out) *Out = a;
    return true;
  }
  QQueue<Answer> answers_;
};

}  // namespace arv
