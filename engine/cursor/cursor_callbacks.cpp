/*
 * Keeps four pairs of routine and client data, and passes a cursor's reports on to them. A setter
 * replaces both halves of its pair, so setting a null routine switches that report off. The Do
 * methods hand the stored client data back as the first argument.
 */
#include "engine/cursor/cursor_callbacks.h"

namespace corvane {

void TCursorCallbacks::SetSteppedProgressCallback(void* ClientData, pSteppedProgressCallback Callback) {
  FSteppedProgressClientData = ClientData;
  FSteppedProgressCallback = Callback;
}

void TCursorCallbacks::SetLogCallback(void* ClientData, pLogCallback Callback) {
  FLogClientData = ClientData;
  FLogCallback = Callback;
}

void TCursorCallbacks::SetProgressCallback(void* ClientData, pProgressCallback Callback) {
  FProgressClientData = ClientData;
  FProgressCallback = Callback;
}

void TCursorCallbacks::SetDataLostCallback(void* ClientData, pDataLostCallback Callback) {
  FDataLostClientData = ClientData;
  FDataLostCallback = Callback;
}

void TCursorCallbacks::DoSteppedProgress(const std::string& Step, uint16_t PercentDone) const {
  if (FSteppedProgressCallback) FSteppedProgressCallback(FSteppedProgressClientData, Step, PercentDone);
}

void TCursorCallbacks::DoLog(const std::string& LogMessage) const {
  if (FLogCallback) FLogCallback(FLogClientData, LogMessage);
}

void TCursorCallbacks::DoProgress(uint16_t PercentDone) const {
  if (FProgressCallback) FProgressCallback(FProgressClientData, PercentDone);
}

void TCursorCallbacks::DoDataLost(TDataLossCause Cause, const std::string& ContextInfo, bool& Continue,
                                  bool& StopAsking) const {
  // With no routine set, Continue and StopAsking keep the values the caller put in them.
  if (FDataLostCallback) FDataLostCallback(FDataLostClientData, Cause, ContextInfo, Continue, StopAsking);
}

// Pairs without a routine keep their client data, so an unset slot is not touched.
void TCursorCallbacks::CheckCallbacks(void* NewClientData) {
  if (FSteppedProgressCallback) FSteppedProgressClientData = NewClientData;
  if (FLogCallback) FLogClientData = NewClientData;
  if (FProgressCallback) FProgressClientData = NewClientData;
  if (FDataLostCallback) FDataLostClientData = NewClientData;
}

// Assigning a fresh object resets each pair through the member initialisers, to null.
void TCursorCallbacks::ClearCallbacks() { *this = TCursorCallbacks(); }

}  // namespace corvane
