// TCustomConnection: the base of the components that connect datasets to
// a database. Open and Close run the four events around the subclass's
// DoConnect and DoDisconnect; closing first closes every dataset that
// registered with the connection.
//
// Threads: a connection and its datasets belong to one thread.
#pragma once

#include <functional>
#include <vector>

#include "engine/dataset/component.h"

namespace corvane {

class TDataSet;

class TCustomConnection : public TComponent {
 public:
  explicit TCustomConnection(TComponent* AOwner) : TComponent(AOwner) {}
  // REQUIRES: the subclass has disconnected in its own destructor.
  ~TCustomConnection() override;

  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  bool Connected() const { return GetConnected(); }
  void SetConnected(bool Value);

  int DataSetCount() const { return int(FDataSets.size()); }
  // REQUIRES: 0 <= Index < DataSetCount().
  TDataSet* DataSets(int Index) const { return FDataSets[size_t(Index)]; }
  void RegisterClient(TDataSet* DataSet);
  void UnRegisterClient(TDataSet* DataSet);

  std::function<void(TCustomConnection* Sender)> BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

 protected:
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  virtual bool GetConnected() const = 0;

 private:
  std::vector<TDataSet*> FDataSets;
};

}  // namespace corvane
