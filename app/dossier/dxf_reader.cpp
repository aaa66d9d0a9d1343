// Reading DXF text into the entity model: a check that the content is a
// whole ASCII DXF file, then dxflib's reader into a collector.
#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <sstream>

#include "app/dossier/dxf_model.h"

namespace arv::dxf {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The unsigned char matters: toupper of a negative char is undefined. Layer and block names pass
// through here on definition and on use, so an INSERT of "door" finds the block "DOOR".
std::string Upper(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return Text;
}

// Also strips the CR that splitting a CR LF file at LF leaves on each line; blank text gives "".
std::string Trimmed(const std::string& Text) {
  const auto First = Text.find_first_not_of(" \t\r");
  if (First == std::string::npos) return {};
  return Text.substr(First, Text.find_last_not_of(" \t\r") - First + 1);
}

// Entity kinds that are drawn, or that belong to one that is.
const std::set<std::string>& Drawable() {
  // VERTEX, SEQEND and the block and section marks are listed so that the skip count leaves them
  // out: they are parts of something else, not undrawn entities.
  static const std::set<std::string> Kinds{"LINE",   "POINT", "CIRCLE", "ARC",    "ELLIPSE", "LWPOLYLINE",
                                           "POLYLINE", "VERTEX", "SEQEND", "SPLINE", "TEXT",    "MTEXT",
                                           "SOLID",  "INSERT", "BLOCK",  "ENDBLK", "ENDSEC"};
  return Kinds;
}

// True when Content is a whole ASCII DXF file: pairs of a group code and a
// value from "0 SECTION" to "0 EOF", sections closed, and no count that
// dxflib would allocate by larger than the file itself. Skipped gets the
// entities of kinds that are not drawn.
bool IsWholeAsciiDxf(const QByteArray& Content, int& Skipped) {
  if (Content.isEmpty() || Content.contains('\0')) return false;
  QList<QByteArray> Lines = Content.split('\n');
  // A final line feed leaves an empty last piece: "0", "EOF", "" becomes one pair again. Just one
  // piece is dropped, so a further blank line makes the count odd and the file is refused.
  if (!Lines.isEmpty() && Trimmed(Lines.last().toStdString()).empty()) Lines.removeLast();
  if (Lines.size() % 2 != 0) return false;
  const qsizetype Pairs = Lines.size() / 2;
  bool Started = false, InSection = false, Ended = false, ExpectSectionName = false;
  std::string Section, Entity;
  for (qsizetype i = 0; i < Pairs; ++i) {
    // Tested before anything else in the loop, so a pair after EOF refuses the file, even a 999
    // comment.
    if (Ended) return false;
    bool Ok = false;
    const int Code = QByteArray::fromStdString(Trimmed(Lines[2 * i].toStdString())).toInt(&Ok);
    if (!Ok || Code < 0 || Code > 1071) return false;
    const std::string Value = Trimmed(Lines[2 * i + 1].toStdString());
    if (Code == 999) continue;
    if (!Started) {
      if (Code != 0 || Value != "SECTION") return false;
      Started = true;
    }
    // The pair after SECTION must be its name. A 999 comment may stand between them, since the
    // loop has already passed over it.
    if (ExpectSectionName) {
      if (Code != 2) return false;
      Section = Upper(Value);
      ExpectSectionName = false;
      continue;
    }
    if (Code == 0) {
      // Entity keeps its value until the next code 0, which tells the count check below whose
      // codes it is looking at.
      Entity = Upper(Value);
      if (Entity == "SECTION") {
        if (InSection) return false;
        InSection = ExpectSectionName = true;
      } else if (Entity == "ENDSEC") {
        if (!InSection) return false;
        InSection = false;
      } else if (Entity == "EOF") {
        if (InSection) return false;
        Ended = true;
      } else if (!InSection) {
        return false;
      } else if ((Section == "ENTITIES" || Section == "BLOCKS") && Drawable().count(Entity) == 0) {
        ++Skipped;
      }
      continue;
    }
    const bool CountCode = (Entity == "LWPOLYLINE" && Code == 90) ||
                           ((Entity == "SPLINE" || Entity == "MLINE") && Code >= 72 && Code <= 74) ||
                           (Entity == "HATCH" && Code >= 91 && Code <= 98) || (Entity == "LEADER" && Code == 76);
    if (CountCode) {
      // Every counted item needs at least one pair of its own, so a file of 1000 pairs that claims
      // 2000000 vertices is refused here, before dxflib sees it.
      const long long Count = QByteArray::fromStdString(Value).toLongLong(&Ok);
      if (!Ok || Count < 0 || Count > Pairs) return false;
    }
  }
  // A file cut short runs out of pairs with Ended still false.
  return Ended;
}

// DXF text: UTF-8 when it is, else the Windows code page (read as Latin-1),
// with the %% control codes and \U+XXXX escapes resolved.
QString DecodeText(const std::string& Raw) {
  QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString Text = Utf8.decode(QByteArray::fromStdString(Raw));
  if (Utf8.hasError()) Text = QString::fromLatin1(Raw.data(), static_cast<qsizetype>(Raw.size()));
  QString Out;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    // "45%%d" becomes 45 and a degree sign. The underline and overline toggles %%u and %%o vanish,
    // and an unknown code stays as written.
    if (Text[i] == QLatin1Char('%') && i + 2 < Text.size() && Text[i + 1] == QLatin1Char('%')) {
      const QChar Code = Text[i + 2].toLower();
      if (Code == QLatin1Char('d')) Out += QChar(0x00B0);
      else if (Code == QLatin1Char('p')) Out += QChar(0x00B1);
      else if (Code == QLatin1Char('c')) Out += QChar(0x00D8);
      else if (Code == QLatin1Char('%')) Out += QLatin1Char('%');
      else if (Code != QLatin1Char('u') && Code != QLatin1Char('o')) Out += Text.mid(i, 3);
      i += 2;
    } else if (Text.mid(i, 3) == QLatin1String("\\U+") && i + 6 < Text.size()) {
      bool Ok = false;
      // For "\U+00B0" i moves on by 6 here and by 1 in the loop, past all seven characters. With
      // bad digits just the backslash is copied, and the rest follows as ordinary text.
      const uint Point = Text.mid(i + 3, 4).toUInt(&Ok, 16);
      if (Ok) {
        Out += QChar(static_cast<char16_t>(Point));
        i += 6;
      } else {
        Out += Text[i];
      }
    } else {
      Out += Text[i];
    }
  }
  return Out;
}

// The text of an MTEXT without its formatting codes; \P breaks lines.
QString PlainMText(const QString& Text) {
  QString Out;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text[i];
    if (c == QLatin1Char('{') || c == QLatin1Char('}')) continue;
    if (c != QLatin1Char('\\') || i + 1 >= Text.size()) {
      Out += c;
      continue;
    }
    // Stepping onto the code consumes the escaped character, so "\{" reaches the last branch and
    // keeps its brace, while a bare brace was dropped above.
    const QChar Code = Text[++i];
    if (Code == QLatin1Char('P') || Code == QLatin1Char('X')) {
      Out += QLatin1Char('\n');
    } else if (Code == QLatin1Char('~')) {
      Out += QLatin1Char(' ');
    } else if (QStringLiteral("fFHCcTQWApS").contains(Code)) {
      // These codes carry an argument up to ";": "\fArial;Door" gives "Door". Only a stacked
      // fraction keeps its argument, "\S1^2;" as "1/2". Without a ";" the argument is the rest of
      // the text.
      const qsizetype End = Text.indexOf(QLatin1Char(';'), i);
      QString Argument = Text.mid(i + 1, End < 0 ? -1 : End - i - 1);
      if (Code == QLatin1Char('S')) Out += Argument.replace(QLatin1Char('^'), QLatin1Char('/')).replace(QLatin1Char('#'), QLatin1Char('/'));
      i = End < 0 ? Text.size() : End;
    } else if (QStringLiteral("LlOoKkNn").contains(Code)) {
      // underline, overline, strike and column toggles
    } else {
      Out += Code;  // \\, \{, \}
    }
  }
  return Out;
}

QPointF Polar(QPointF Center, double Radius, double Angle) {
  return Center + QPointF(Radius * std::cos(Angle), Radius * std::sin(Angle));
}

// One segment for each 1/128 of a turn: a full circle gets 128, a quarter 32. The lower bound of 8
// keeps short arcs round when they are zoomed.
int Segments(double Sweep) { return std::clamp(static_cast<int>(std::ceil(std::abs(Sweep) / (2 * kPi) * 128)), 8, 512); }

// Points of Center + A cos t + B sin t for t from T1 to T2.
void AddConic(QPainterPath& Path, QPointF Center, QPointF A, QPointF B, double T1, double T2) {
  // A and B are the half axes: (r, 0) and (0, r) make a circle. N segments take N + 1 points, and
  // the first one starts a new subpath, so no line joins the curve to what Path held before.
  const int N = Segments(T2 - T1);
  for (int k = 0; k <= N; ++k) {
    const double t = T1 + (T2 - T1) * k / N;
    const QPointF P = Center + A * std::cos(t) + B * std::sin(t);
    if (k == 0) Path.moveTo(P);
    else Path.lineTo(P);
  }
}

// The arc of bulge Bulge (tan of a quarter of its angle, positive
// counter-clockwise) from the path's current point to To.
void AddBulge(QPainterPath& Path, QPointF From, QPointF To, double Bulge) {
  // From (0, 0) to (2, 0) with bulge 0.4142, Angle is 90 degrees, the centre lies 1 / tan(45) = 1
  // to the left of the chord at (1, 1), and the radius is 1.414. A negative bulge makes the
  // tangent negative, which puts the centre on the other side and runs the angle clockwise.
  const double Angle = 4 * std::atan(Bulge);
  const QPointF Chord = To - From;
  const double Length = std::hypot(Chord.x(), Chord.y());
  // A zero bulge or two equal points would divide by zero below; both become a plain line.
  if (std::abs(Angle) < 1e-9 || Length < 1e-12 || !std::isfinite(Angle)) {
    Path.lineTo(To);
    return;
  }
  const QPointF Normal(-Chord.y() / Length, Chord.x() / Length);
  const QPointF Center = (From + To) / 2 + Normal * (Length / 2 / std::tan(Angle / 2));
  const double Radius = std::hypot(From.x() - Center.x(), From.y() - Center.y());
  const double Start = std::atan2(From.y() - Center.y(), From.x() - Center.x());
  const int N = Segments(Angle);
  // k starts at 1 because the path already stands at From. The last point is To itself, so that
  // rounding leaves no gap before the next segment.
  for (int k = 1; k <= N; ++k) Path.lineTo(k == N ? To : Polar(Center, Radius, Start + Angle * k / N));
}

// A polyline whose vertices are still arriving. Points and Bulges grow together: Bulges[i] bends
// the segment that leaves Points[i]. Base already holds the layer and colours read at its start.
struct PendingPolyline {
  Shape Base;
  bool Closed = false;
  bool Mesh = false;
  std::vector<QPointF> Points;
  std::vector<double> Bulges;
};

// A spline whose knots and points are still arriving. Controls and Weights have equal length; the
// knot count is checked only in Flush.
struct PendingSpline {
  Shape Base;
  int Degree = 3;
  bool Closed = false;
  std::vector<double> Knots;
  std::vector<QPointF> Controls;
  std::vector<double> Weights;
  std::vector<QPointF> Fits;
};

// A point of the rational B-spline at parameter U (de Boor).
QPointF DeBoor(const PendingSpline& S, double U) {
  const int p = S.Degree;
  const int n = static_cast<int>(S.Controls.size());
  // Finds the knot span that holds U, between Degree and n - 1. The upper bound lets U at the very
  // end of the curve use the last span instead of running past the control points. REQUIRES the
  // checks Flush makes: sorted knots, n + Degree + 1 of them, and more controls than the degree.
  int k = p;
  while (k < n - 1 && U >= S.Knots[k + 1]) ++k;
  std::vector<double> X(p + 1), Y(p + 1), W(p + 1);
  for (int j = 0; j <= p; ++j) {
    const int i = k - p + j;
    // Coordinates are multiplied by their weight, blended together with the weights, and divided
    // by the blended weight at the end; that is what makes the curve rational.
    W[j] = S.Weights[i];
    X[j] = S.Controls[i].x() * W[j];
    Y[j] = S.Controls[i].y() * W[j];
  }
  for (int r = 1; r <= p; ++r) {
    // j runs downwards because step r needs the j - 1 value of the step before, which an upward
    // loop would have overwritten.
    for (int j = p; j >= r; --j) {
      const int i = k - p + j;
      const double Span = S.Knots[i + p - r + 1] - S.Knots[i];
      // Repeated knots give an empty span; 0 avoids the division by zero.
      const double a = Span > 0 ? (U - S.Knots[i]) / Span : 0;
      X[j] = (1 - a) * X[j - 1] + a * X[j];
      Y[j] = (1 - a) * Y[j - 1] + a * Y[j];
      W[j] = (1 - a) * W[j - 1] + a * W[j];
    }
  }
  return W[p] != 0 ? QPointF(X[p] / W[p], Y[p] / W[p]) : S.Controls[k];
}

// Receives dxflib's callbacks and fills the model. Simple entities become a Shape at once; a
// polyline or spline is announced first and its points follow in later calls, so it waits as
// pending until Flush turns it into a path. Flush runs at the next entity, at block, section and
// sequence ends, and in Finish, which must be called after reading. Finished shapes go to the open
// block, or to the model's entities when none is open.
class Collector : public DL_CreationAdapter {
 public:
  explicit Collector(Model& Out) : out_(Out) {}

  void Finish() { Flush(); }

  void setVariableVector(const std::string& Key, double X, double Y, double Z, int) override {
    double* Target = Key == "$EXTMIN" ? header_ : Key == "$EXTMAX" ? header_ + 3 : nullptr;
    if (Target == nullptr) return;
    Target[0] = X, Target[1] = Y, Target[2] = Z;
    seen_ |= Key == "$EXTMIN" ? 1 : 2;
    if (seen_ == 3) {
      // Runs once both corners are in, whichever came first. Corners such as 1e20 and -1e20, or a
      // box without width and height, leave HeaderExtents empty. A box flat in one direction, such
      // as 10 by 0, is kept.
      const bool Sane = std::all_of(header_, header_ + 6, [](double v) { return std::isfinite(v) && std::abs(v) < 1e15; });
      if (Sane && header_[3] >= header_[0] && header_[4] >= header_[1] && header_[5] >= header_[2] &&
          (header_[3] > header_[0] || header_[4] > header_[1]))
        out_.HeaderExtents = DxfExtents{header_[0], header_[1], header_[2], header_[3], header_[4], header_[5]};
      else
        out_.HeaderExtents.reset();
    }
  }

  void addLayer(const DL_LayerData& Data) override {
    Layer L;
    // DXF writes a layer that is off with a negative colour number, and flag 1 means frozen. The
    // colour itself is the absolute value: -3 is a hidden layer of colour 3.
    L.Hidden = Data.off || (Data.flags & 1) != 0 || getAttributes().getColor() < 0;
    L.Color = std::abs(getAttributes().getColor());
    out_.Layers[Upper(Data.name)] = L;
  }

  void addBlock(const DL_BlockData& Data) override {
    // Must come before block_ changes, or a pending polyline would land in the new block. A
    // std::map never moves its elements, so the pointer stays good while more blocks are added. A
    // second block of the same name replaces the first.
    Flush();
    block_ = &out_.Blocks[Upper(Data.name)];
    *block_ = Block{QPointF(Data.bpx, Data.bpy), {}};
  }
  void endBlock() override {
    // The last pending shape still belongs to this block, so it is flushed before the pointer is
    // cleared.
    Flush();
    block_ = nullptr;
  }
  void endSection() override { Flush(); }
  void endSequence() override { Flush(); }

  void addPoint(const DL_PointData& D) override {
    Shape S = Begin(Shape::Kind::Dot, D.z);
    S.Path.moveTo(D.x, D.y);
    S.Path.lineTo(D.x, D.y);
    Add(std::move(S));
  }
  void addLine(const DL_LineData& D) override {
    Shape S = Begin(Shape::Kind::Stroke, D.z1);
    Z(D.z2);
    S.Path.moveTo(D.x1, D.y1);
    S.Path.lineTo(D.x2, D.y2);
    Add(std::move(S));
  }
  void addCircle(const DL_CircleData& D) override {
    Shape S = Begin(Shape::Kind::Stroke, D.cz);
    AddConic(S.Path, QPointF(D.cx, D.cy), QPointF(D.radius, 0), QPointF(0, D.radius), 0, 2 * kPi);
    S.Path.closeSubpath();
    Add(std::move(S));
  }
  void addArc(const DL_ArcData& D) override {
    Shape S = Begin(Shape::Kind::Stroke, D.cz);
    // An arc runs counter-clockwise, so the end angle is raised until it lies after the start: 270
    // to 90 becomes 270 to 450, half a turn. Equal angles give a full circle.
    double A1 = D.angle1 * kPi / 180, A2 = D.angle2 * kPi / 180;
    while (A2 <= A1) A2 += 2 * kPi;
    if (A2 - A1 > 2 * kPi) A2 = A1 + 2 * kPi;
    AddConic(S.Path, QPointF(D.cx, D.cy), QPointF(D.radius, 0), QPointF(0, D.radius), A1, A2);
    Add(std::move(S));
  }
  void addEllipse(const DL_EllipseData& D) override {
    Shape S = Begin(Shape::Kind::Stroke, D.cz);
    const QPointF Major(D.mx, D.my);
    // The major axis turned a quarter counter-clockwise and shortened by the ratio: major (4, 0)
    // with ratio 0.5 gives (0, 2).
    const QPointF Minor(-D.my * D.ratio, D.mx * D.ratio);
    double T1 = D.angle1, T2 = D.angle2;
    // Parameters that are not finite would make the loop below meaningless; the whole ellipse is
    // drawn instead.
    if (!std::isfinite(T1) || !std::isfinite(T2)) T1 = 0, T2 = 2 * kPi;
    while (T2 <= T1) T2 += 2 * kPi;
    if (T2 - T1 > 2 * kPi) T2 = T1 + 2 * kPi;
    AddConic(S.Path, QPointF(D.cx, D.cy), Major, Minor, T1, T2);
    Add(std::move(S));
  }
  void addPolyline(const DL_PolylineData& D) override {
    Shape Base = Begin(Shape::Kind::Stroke, D.elevation);
    polyline_ = PendingPolyline{};
    polyline_->Base = std::move(Base);
    polyline_->Closed = (D.flags & 1) != 0;
    // Flags 16 and 64 mark polygon and polyface meshes, whose vertices do not form one line; Flush
    // counts them as skipped.
    polyline_->Mesh = (D.flags & (16 | 64)) != 0;
  }
  void addVertex(const DL_VertexData& D) override {
    if (!polyline_) return;
    Z(D.z);
    polyline_->Points.emplace_back(D.x, D.y);
    polyline_->Bulges.push_back(D.bulge);
  }
  void addSpline(const DL_SplineData& D) override {
    Shape Base = Begin(Shape::Kind::Stroke, 0);
    spline_ = PendingSpline{};
    spline_->Base = std::move(Base);
    spline_->Degree = static_cast<int>(D.degree);
    spline_->Closed = (D.flags & 1) != 0;
  }
  void addKnot(const DL_KnotData& D) override {
    if (spline_) spline_->Knots.push_back(D.k);
  }
  void addControlPoint(const DL_ControlPointData& D) override {
    if (!spline_) return;
    Z(D.z);
    spline_->Controls.emplace_back(D.x, D.y);
    // A weight must be positive and finite, or the division by the blended weight in DeBoor could
    // fail; others count as 1.
    spline_->Weights.push_back(D.w > 0 && std::isfinite(D.w) ? D.w : 1.0);
  }
  void addFitPoint(const DL_FitPointData& D) override {
    if (!spline_) return;
    Z(D.z);
    spline_->Fits.emplace_back(D.x, D.y);
  }
  void addText(const DL_TextData& D) override {
    Shape S = Begin(Shape::Kind::Text, D.ipz);
    S.Text = DecodeText(D.text);
    // Justified text is placed by its second point, the alignment point; plain left baseline text
    // by its insertion point.
    const bool Aligned = D.hJustification != 0 || D.vJustification != 0;
    S.Where = Aligned ? QPointF(D.apx, D.apy) : QPointF(D.ipx, D.ipy);
    S.Height = D.height;
    S.AngleDegrees = D.angle * 180 / kPi;
    static const double kHAlign[6] = {0, 0.5, 1, 0, 0.5, 0};
    S.HAlign = D.hJustification >= 0 && D.hJustification < 6 ? kHAlign[D.hJustification] : 0;
    // Horizontal value 4 is "middle", centred both ways, so it overrides the vertical value.
    S.VAlign = D.hJustification == 4 ? 2 : std::clamp(D.vJustification, 0, 3);
    Add(std::move(S));
  }
  // The text of an MTEXT comes in chunks before its last part.
  void addMTextChunk(const std::string& Text) override { chunks_ += Text; }
  void addMText(const DL_MTextData& D) override {
    Shape S = Begin(Shape::Kind::Text, D.ipz);
    // Decoding comes first: PlainMText would take the backslash off "\U+00B0" and leave "U+00B0".
    // The chunks are cleared afterwards so that they do not run into the next MTEXT.
    S.Text = PlainMText(DecodeText(chunks_ + D.text));
    chunks_.clear();
    S.Where = QPointF(D.ipx, D.ipy);
    S.Height = D.height;
    S.AngleDegrees = D.angle * 180 / kPi;
    // Attachment 5 gives Attach 4, so HAlign is 0.5 and VAlign 2, the middle; 9 gives 8, so 1 and
    // 1, bottom right.
    const int Attach = std::clamp(D.attachmentPoint, 1, 9) - 1;  // 1 top left ... 9 bottom right
    S.HAlign = (Attach % 3) * 0.5;
    S.VAlign = 3 - Attach / 3;  // top, middle (2), bottom (1)
    S.MultiLine = true;
    Add(std::move(S));
  }
  void addSolid(const DL_SolidData& D) override {
    Shape S = Begin(Shape::Kind::Fill, D.z[0]);
    S.Path.moveTo(D.x[0], D.y[0]);
    S.Path.lineTo(D.x[1], D.y[1]);
    // A SOLID stores its corners in zigzag order, so the fourth comes before the third; taken in
    // file order the outline would cross itself.
    S.Path.lineTo(D.x[3], D.y[3]);
    S.Path.lineTo(D.x[2], D.y[2]);
    S.Path.closeSubpath();
    Add(std::move(S));
  }
  void addInsert(const DL_InsertData& D) override {
    Shape S = Begin(Shape::Kind::Insert, D.ipz);
    S.Block = Upper(D.name);
    const int Cols = std::max(1, D.cols), Rows = std::max(1, D.rows);
    // The product is taken in 64 bits because two large int counts would overflow. An array of
    // more than 10000 placements is counted as one skipped entity.
    if (static_cast<long long>(Cols) * Rows > 10000) {
      ++out_.Skipped;
      return;
    }
    // Qt applies the left transform first: scale, grid offset, rotation, insertion point. So the
    // spacing is rotated but not scaled. With scale 2, column spacing 10, angle 90 and insertion
    // (100, 0), block point (1, 0) in column 1 goes to (2, 0), (12, 0), (0, 12) and then (100,
    // 12).
    for (int r = 0; r < Rows; ++r)
      for (int c = 0; c < Cols; ++c)
        S.Placements.push_back(QTransform().scale(D.sx, D.sy) * QTransform().translate(c * D.colSp, r * D.rowSp) *
                               QTransform().rotate(D.angle) * QTransform().translate(D.ipx, D.ipy));
    Add(std::move(S));
  }

 private:
  Shape Begin(Shape::Kind What, double ZValue) {
    // Each entity starts here, which ends a pending one before it and keeps the shapes in file
    // order.
    Flush();
    Z(ZValue);
    Shape S;
    S.What = What;
    const DL_Attributes A = getAttributes();
    S.Layer = Upper(A.getLayer());
    S.Color = A.getColor();
    S.Color24 = A.getColor24();
    return S;
  }
  void Z(double Value) {
    if (!std::isfinite(Value)) return;
    // The first finite value sets both bounds; starting from 0 would wrongly pull 0 into the range
    // of a drawing that lies at 50 to 60.
    if (!out_.HasZ) out_.MinZ = out_.MaxZ = Value;
    out_.MinZ = std::min(out_.MinZ, Value);
    out_.MaxZ = std::max(out_.MaxZ, Value);
    out_.HasZ = true;
  }
  void Add(Shape S) { (block_ != nullptr ? block_->Shapes : out_.Entities).push_back(std::move(S)); }

  void Flush() {
    if (polyline_) {
      // Moved out and reset first, so that a second Flush finds nothing and cannot add the shape
      // twice.
      PendingPolyline P = std::move(*polyline_);
      polyline_.reset();
      if (P.Mesh) {
        ++out_.Skipped;
      } else if (!P.Points.empty()) {
        P.Base.Path.moveTo(P.Points[0]);
        const size_t N = P.Points.size();
        // Three points make two segments when open. When closed, i also takes 2 and the modulo
        // leads back to point 0, with the last vertex's bulge on the closing segment.
        for (size_t i = 0; i + 1 < N + (P.Closed ? 1 : 0); ++i) AddBulge(P.Base.Path, P.Points[i], P.Points[(i + 1) % N], P.Bulges[i]);
        Add(std::move(P.Base));
      }
    }
    if (spline_) {
      PendingSpline S = std::move(*spline_);
      spline_.reset();
      const size_t n = S.Controls.size();
      // What DeBoor relies on to stay inside its arrays. A cubic with 4 control points needs 4 + 3
      // + 1 = 8 knots; the last test refuses a curve whose parameter range is empty.
      const bool Valid = S.Degree >= 1 && S.Degree <= 10 && n > static_cast<size_t>(S.Degree) &&
                         S.Knots.size() == n + S.Degree + 1 && std::is_sorted(S.Knots.begin(), S.Knots.end()) &&
                         S.Knots[n] > S.Knots[S.Degree];
      // Used when the knots do not make a valid curve: straight lines through the fit points,
      // which lie on the curve, or else through the control points.
      const std::vector<QPointF>& Line = S.Fits.size() >= 2 ? S.Fits : S.Controls;
      if (Valid) {
        const double U0 = S.Knots[S.Degree], U1 = S.Knots[n];
        // Eight steps for each control point, at most 4096: 4 controls give 32 steps and 33
        // points.
        const int Steps = static_cast<int>(std::min<size_t>(n * 8, 4096));
        for (int k = 0; k <= Steps; ++k) {
          const QPointF P = DeBoor(S, U0 + (U1 - U0) * k / Steps);
          if (k == 0) S.Base.Path.moveTo(P);
          else S.Base.Path.lineTo(P);
        }
      } else if (Line.size() >= 2) {
        S.Base.Path.moveTo(Line[0]);
        for (size_t i = 1; i < Line.size(); ++i) S.Base.Path.lineTo(Line[i]);
      } else {
        ++out_.Skipped;
        return;
      }
      if (S.Closed) S.Base.Path.closeSubpath();
      Add(std::move(S.Base));
    }
  }

  Model& out_;
  // The block being read, inside out_.Blocks; null while entities go to model space.
  Block* block_ = nullptr;
  std::optional<PendingPolyline> polyline_;
  std::optional<PendingSpline> spline_;
  std::string chunks_;
  // The minimum x, y, z, then the maximum; seen_ has bit 1 for the first and bit 2 for the second.
  double header_[6] = {};
  int seen_ = 0;
};

}  // namespace

std::optional<Model> ReadModel(const QByteArray& Content) {
  Model Out;
  // Checked before dxflib gets the content, since its own reading relies on the counts in the
  // file. The skip count gathered here is then raised further by the collector.
  if (!IsWholeAsciiDxf(Content, Out.Skipped)) return std::nullopt;
  try {
    Collector Sink(Out);
    DL_Dxf Reader;
    // dxflib reads an MTEXT's angle by the version of the dxflib that wrote
    // the file, which it takes from a comment and otherwise leaves unset:
    // this comment makes it the current one (radians), unless the file has
    // its own.
    std::istringstream Stream("999\ndxflib 3.26.4.0\n" + Content.toStdString());
    if (!Reader.in(Stream, &Sink)) return std::nullopt;
    // Adds a polyline or spline that is still pending when the input ends.
    Sink.Finish();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return Out;
}

}  // namespace arv::dxf

namespace arv {

std::optional<DxfDrawing> ReadDxfDrawing(const QByteArray& Content) {
  std::optional<dxf::Model> Model = dxf::ReadModel(Content);
  if (!Model) return std::nullopt;
  return dxf::BuildDrawing(*Model);
}

std::optional<DxfDrawing> ReadDxfFile(const QString& Path) {
  QFile File(Path);
  // The size is tested before reading, so a file over the limit is never loaded into memory.
  if (!File.open(QIODevice::ReadOnly) || File.size() > kMaxDxfFileBytes) return std::nullopt;
  return ReadDxfDrawing(File.readAll());
}

}  // namespace arv
