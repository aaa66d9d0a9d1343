/*
 * Switches a connection on and off around its events and keeps the list of its datasets. The
 * connected state itself lives in the subclass: a request that matches GetConnected does nothing
 * and runs no events.
 */
#include "engine/dataset/custom_connection.h"

#include <algorithm>

#include "engine/dataset/dataset.h"

namespace corvane {

TCustomConnection::~TCustomConnection() { Destroying(); }

void TCustomConnection::SetConnected(bool Value) {
  if (Value == GetConnected()) return;
  if (Value) {
    if (BeforeConnect) BeforeConnect(this);
    DoConnect();
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    // A copy, since a dataset that unregisters while closing would change the list under the loop.
    const std::vector<TDataSet*> datasets = FDataSets;
    for (TDataSet* dataset : datasets) dataset->Close();
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

void TCustomConnection::RegisterClient(TDataSet* DataSet) {
  if (std::find(FDataSets.begin(), FDataSets.end(), DataSet) == FDataSets.end()) FDataSets.push_back(DataSet);
}

void TCustomConnection::UnRegisterClient(TDataSet* DataSet) {
  auto it = std::find(FDataSets.begin(), FDataSets.end(), DataSet);
  if (it != FDataSets.end()) FDataSets.erase(it);
}

}  // namespace corvane
