/*
 * Drives SANE devices from the user interface and turns their frames into images. Sources fills
 * devices_ and names_, which Enable indexes, so it has to run first. Enable opens the device and
 * its dialog, and Acquire starts Scan on a worker thread, which posts its pages and its end back
 * as queued calls. Each closed source raises session_, so calls still queued for it are dropped.
 * handle_ marks an enabled source and changes only while no worker runs.
 */
#include "app/ui/sane_scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

namespace arv {

namespace {

constexpr double kInchesPerMetre = 39.3700787;

SANE_Handle Handle(void* Value) { return static_cast<SANE_Handle>(Value); }

// The value of the device's option Name as a number (int or fixed).
double NumberOption(SANE_Handle Device, const char* Name, double Default) {
  // Option 0 of a SANE device holds the number of options, itself included: a count of 12 means
  // that indexes 1 to 11 are left to search.
  SANE_Int count = 0;
  if (sane_control_option(Device, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return Default;
  for (SANE_Int k = 1; k < count; ++k) {
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(Device, k);
    if (option == nullptr || option->name == nullptr || std::strcmp(option->name, Name) != 0) continue;
    if (option->size < static_cast<SANE_Int>(sizeof(SANE_Word))) return Default;
    SANE_Word value = 0;
    if (sane_control_option(Device, k, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) return Default;
    // SANE fixed-point numbers have 16 fractional bits, so a raw 19660800 is 300.0.
    if (option->type == SANE_TYPE_FIXED) return SANE_UNFIX(value);
    if (option->type == SANE_TYPE_INT) return value;
    return Default;
  }
  return Default;
}

// The device's "source" option text ("" when it has none).
QString SourceOption(SANE_Handle Device) {
  SANE_Int count = 0;
  if (sane_control_option(Device, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return {};
  for (SANE_Int k = 1; k < count; ++k) {
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(Device, k);
    if (option == nullptr || option->name == nullptr || std::strcmp(option->name, SANE_NAME_SCAN_SOURCE) != 0 ||
        option->type != SANE_TYPE_STRING || option->size <= 0)
      continue;
    QByteArray value(option->size, '\0');
    if (sane_control_option(Device, k, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) return {};
    // Reading stops at the first zero byte, so the unused rest of the buffer does not end up in
    // the text.
    return QString::fromLocal8Bit(value.constData());
  }
  return {};
}

// Decides whether Scan goes on after the first page. "ADF Duplex" and "Document Feeder" count as
// feeders; "Flatbed" and an empty text do not.
bool IsFeeder(const QString& Source) {
  return Source.contains(QStringLiteral("ADF"), Qt::CaseInsensitive) ||
         Source.contains(QStringLiteral("feeder"), Qt::CaseInsensitive);
}

QString StatusText(SANE_Status Status) { return QString::fromLocal8Bit(sane_strstatus(Status)); }

}  // namespace

QImage SaneFrameToImage(int Format, int Depth, int PixelsPerLine, int BytesPerLine, int Lines,
                        const QByteArray& Bytes, double Dpi) {
  if (PixelsPerLine <= 0 || BytesPerLine <= 0 || Lines <= 0) return {};
  // Multiplied in 64 bits: 30000 bytes by 100000 lines would overflow an int and could slip past
  // the size test.
  if (static_cast<qint64>(BytesPerLine) * Lines > Bytes.size()) return {};
  const bool rgb = Format == SANE_FRAME_RGB;
  if (!rgb && Format != SANE_FRAME_GRAY) return {};
  if (Depth != 8 && Depth != 16 && !(Depth == 1 && !rgb)) return {};
  const int channels = rgb ? 3 : 1;
  // Bytes that the pixels of one row take: 10 pixels need 2 at depth 1, and 60 as 16-bit RGB.
  // BytesPerLine may be larger, since devices may pad their rows.
  const qint64 needed = Depth == 1 ? (PixelsPerLine + 7) / 8 : qint64(PixelsPerLine) * channels * (Depth / 8);
  if (needed > BytesPerLine) return {};
  QImage image(PixelsPerLine, Lines, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
  if (image.isNull()) return {};
  const auto* data = reinterpret_cast<const uchar*>(Bytes.constData());
  for (int y = 0; y < Lines; ++y) {
    // Input rows advance by the device's BytesPerLine, output rows by scanLine, because QImage
    // pads its rows to 4 bytes. A gray row of 10 pixels takes 12 bytes there.
    const uchar* line = data + qint64(y) * BytesPerLine;
    uchar* out = image.scanLine(y);
    if (Depth == 1) {
      // SANE's 1-bit gray: a set bit is black.
      for (int x = 0; x < PixelsPerLine; ++x) out[x] = (line[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
    } else if (Depth == 8) {
      std::memcpy(out, line, size_t(PixelsPerLine) * channels);
    } else {
      // 16-bit samples in the machine's byte order: keep the high byte.
      const auto* samples = reinterpret_cast<const quint16*>(line);
      for (int x = 0; x < PixelsPerLine * channels; ++x) {
        quint16 sample = 0;
        // Copied rather than read through the pointer, because a row can start at an odd address,
        // where a direct 16-bit read is undefined.
        std::memcpy(&sample, samples + x, sizeof sample);
        out[x] = static_cast<uchar>(sample >> 8);
      }
    }
  }
  if (Dpi > 0) {
    // QImage stores dots per metre: 300 dpi becomes 11811. With a Dpi of zero or less the image
    // keeps Qt's default.
    image.setDotsPerMeterX(qRound(Dpi * kInchesPerMetre));
    image.setDotsPerMeterY(qRound(Dpi * kInchesPerMetre));
  }
  return image;
}

SaneScanner::SaneScanner(QWidget* DialogParent) : parent_(DialogParent) {}

SaneScanner::~SaneScanner() {
  // Must come before sane_exit, which needs the device closed. It also joins the worker;
  // destroying a joinable std::thread would terminate the program.
  Disable();
  if (initialised_) sane_exit();
}

QStringList SaneScanner::Sources() {
  if (!initialised_) {
    SANE_Int version = 0;
    // After a failure initialised_ stays false, so the next call tries again.
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return {};
    initialised_ = true;
  }
  devices_.clear();
  names_.clear();
  const SANE_Device** list = nullptr;
  if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr) return {};
  for (; *list != nullptr; ++list) {
    // The list belongs to SANE and lasts only until the next query, hence the copies. Both lists
    // grow together, so one index fits both; a failed query leaves them empty and Enable then
    // refuses any index.
    devices_ << QByteArray((*list)->name);
    names_ << (QString::fromLocal8Bit((*list)->vendor) + u' ' + QString::fromLocal8Bit((*list)->model)).trimmed();
  }
  return names_;
}

bool SaneScanner::Enable(int Index) {
  // At most one source is open at a time. If one was enabled, its Closed signal goes out before
  // the new device opens.
  Disable();
  if (Index < 0 || Index >= devices_.size()) return false;
  SANE_Handle device = nullptr;
  if (sane_open(devices_.at(Index).constData(), &device) != SANE_STATUS_GOOD) return false;
  handle_ = device;
  pages_ = 0;

  auto* dialog = new QDialog(parent_);
  dialog->setObjectName(QStringLiteral("SaneScanDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(false);
  dialog->setWindowTitle(names_.at(Index));
  auto* layout = new QVBoxLayout(dialog);
  count_ = new QLabel(dialog);
  count_->setObjectName(QStringLiteral("labelPAGINE"));
  layout->addWidget(count_);
  auto* buttons = new QHBoxLayout;
  acquire_ = new QPushButton(QStringLiteral("Acquisisci pagina"), dialog);
  acquire_->setObjectName(QStringLiteral("buttonACQUISISCI"));
  auto* done = new QPushButton(QStringLiteral("Fine"), dialog);
  done->setObjectName(QStringLiteral("buttonFINE"));
  buttons->addWidget(acquire_);
  buttons->addWidget(done);
  layout->addLayout(buttons);
  connect(acquire_, &QPushButton::clicked, this, &SaneScanner::Acquire);
  connect(done, &QPushButton::clicked, dialog, &QDialog::close);
  // "Fine", Esc and the window's own close button all end in finished, so the device is released
  // whichever way the dialog goes.
  connect(dialog, &QDialog::finished, this, [this] { Disable(); });
  dialog_ = dialog;
  ShowCount();
  dialog->show();
  return true;
}

void SaneScanner::ShowCount() {
  // count_ and acquire_ are plain pointers to children of the dialog and are valid only while it
  // exists.
  if (!dialog_) return;
  count_->setText(scanning_ ? QStringLiteral("Acquisizione in corso ... (pagine acquisite: %1)").arg(pages_)
                            : QStringLiteral("Pagine acquisite: %1").arg(pages_));
  acquire_->setEnabled(!scanning_);
}

void SaneScanner::Acquire() {
  if (handle_ == nullptr || scanning_) return;
  // Assigning to a std::thread that is still joinable would terminate the program.
  if (worker_.joinable()) worker_.join();
  scanning_ = true;
  cancel_ = false;
  ShowCount();
  worker_ = std::thread([this] { Scan(); });
}

void SaneScanner::Scan() {
  SANE_Handle device = Handle(handle_);
  // session_ and handle_ need no lock here: Disable changes them only after joining this thread.
  // The copy tells the queued calls which source they came from.
  const int session = session_;
  const bool feeder = IsFeeder(SourceOption(device));
  const double dpi = NumberOption(device, SANE_NAME_SCAN_RESOLUTION, 72);
  QString error;
  for (;;) {
    SANE_Status status = sane_start(device);
    if (status == SANE_STATUS_NO_DOCS) {
      // An empty feeder ends a feeder scan; on a single page it is an error.
      if (!feeder) error = StatusText(status);
      break;
    }
    if (status != SANE_STATUS_GOOD) {
      if (status != SANE_STATUS_CANCELLED) error = StatusText(status);
      break;
    }
    SANE_Parameters params{};
    // Only pages that come in a single frame are taken; a colour page sent as separate frames is
    // reported as unsupported.
    if (sane_get_parameters(device, &params) != SANE_STATUS_GOOD || !params.last_frame) {
      error = QStringLiteral("Formato di scansione non supportato");
      break;
    }
    QByteArray bytes;
    if (params.lines > 0) bytes.reserve(qint64(params.bytes_per_line) * params.lines);
    SANE_Byte buffer[32768];
    SANE_Int length = 0;
    while ((status = sane_read(device, buffer, sizeof buffer, &length)) == SANE_STATUS_GOOD)
      bytes.append(reinterpret_cast<const char*>(buffer), length);
    if (status != SANE_STATUS_EOF) {
      // After a cancel a device may report some other status; cancel_ keeps that from being shown
      // as an error.
      if (status != SANE_STATUS_CANCELLED && !cancel_) error = StatusText(status);
      break;
    }
    // SANE gives -1 lines when the height is not known in advance. It then follows from the data:
    // 100000 bytes at 1000 per line are 100 lines, and an incomplete last line is dropped.
    const int lines = params.lines > 0 ? params.lines : int(bytes.size() / qMax(1, params.bytes_per_line));
    const QImage page = SaneFrameToImage(params.format, params.depth, params.pixels_per_line, params.bytes_per_line,
                                         lines, bytes, dpi);
    if (page.isNull()) {
      error = QStringLiteral("Formato di scansione non supportato");
      break;
    }
    // Runs on the user-interface thread, which alone touches pages_ and the widgets. The session
    // is tested there, since the source may be closed while the call waits.
    QMetaObject::invokeMethod(this, [this, page, session] {
      if (session != session_) return;
      ++pages_;
      ShowCount();
      emit PageAcquired(page);
    }, Qt::QueuedConnection);
    if (!feeder || cancel_) break;
  }
  // SANE needs this after a normal end too, to bring the device back to idle before the next scan.
  sane_cancel(device);
  // Queued calls from one thread to one object keep their order, so the finish arrives after the
  // last page.
  QMetaObject::invokeMethod(this, [this, error, session] {
    if (session == session_) ScanFinished(error);
  }, Qt::QueuedConnection);
}

void SaneScanner::ScanFinished(const QString& Error) {
  if (worker_.joinable()) worker_.join();
  // Cleared before Failed goes out, so a receiver may start a new scan at once.
  scanning_ = false;
  ShowCount();
  if (!Error.isEmpty() && handle_ != nullptr) emit Failed(Error);
}

void SaneScanner::StopWorker() {
  if (!worker_.joinable()) return;
  // Set before the device is cancelled, so that the worker takes the broken read for a
  // cancellation. sane_cancel cuts a running read short; without it the join could last for the
  // whole page.
  cancel_ = true;
  sane_cancel(Handle(handle_));
  worker_.join();
  scanning_ = false;
}

void SaneScanner::Disable() {
  if (handle_ == nullptr) return;
  StopWorker();
  sane_close(Handle(handle_));
  // Cleared before the dialog closes, so a nested Disable returns at once. The worker has to be
  // joined before sane_close, because it uses the device to its end.
  handle_ = nullptr;
  ++session_;
  if (QDialog* dialog = dialog_) {
    dialog_ = nullptr;
    dialog->disconnect(this);
    dialog->close();
  }
  count_ = nullptr;
  acquire_ = nullptr;
  // Emitted last, when the state is reset, so a receiver may enable a source again.
  emit Closed();
}

}  // namespace arv
