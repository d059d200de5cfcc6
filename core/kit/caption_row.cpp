/*
 * Two event filters, each parented to a caption label. CaptionWords takes over the caption's
 * painting: words_of splits the text into one word per control, and each word is drawn from its
 * control's left edge, measured through the window's coordinates. CaptionGap moves a value widget
 * into the caption and places it over the caption's widest blank run, again whenever the caption
 * resizes, shows or changes font. caption_words_aligned finds a CaptionWords by type among the
 * caption's direct children.
 */
#include "core/kit/caption_row.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

#include "core/kit/typed_child.h"

namespace {

// The text cut into this many words at its widest blank runs (the first run wins a tie).
QStringList words_of(const QString& text, int count) {
  struct Run {
    qsizetype start, length;
  };
  std::vector<Run> runs;
  static const QRegularExpression blanks(QStringLiteral(" {2,}"));
  // Runs are found in the trimmed text, and the words below are cut from that same trimmed text,
  // so their positions agree.
  for (auto it = blanks.globalMatch(text.trimmed()); it.hasNext();) {
    const auto m = it.next();
    runs.push_back({m.capturedStart(), m.capturedLength()});
  }
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.length > b.length; });
  // Keeps the count-1 widest runs, so at most count words result; a count of 0 or 1 keeps none and
  // returns the whole text. Example: "A  B    C   D" with count 3 keeps the 4- and 3-blank runs,
  // giving "A  B", "C" and "D".
  if (static_cast<int>(runs.size()) > count - 1) runs.resize(static_cast<size_t>(std::max(0, count - 1)));
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
  const QString trimmed = text.trimmed();
  QStringList words;
  qsizetype from = 0;
  for (const Run& r : runs) {
    words << trimmed.mid(from, r.start - from);
    from = r.start + r.length;
  }
  words << trimmed.mid(from);
  return words;
}

class CaptionWords : public QObject {
 public:
  static constexpr const char* kName = "caption_words";

  CaptionWords(QLabel* caption, const QList<QWidget*>& controls) : QObject(caption), caption_(caption) {
    setObjectName(kName);
    for (QWidget* c : controls) controls_ << c;
    caption->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    QPainter painter(caption_);
    painter.setFont(caption_->font());
    painter.setPen(caption_->palette().color(caption_->foregroundRole()));
    const QStringList words = words_of(caption_->text(), static_cast<int>(controls_.size()));
    const QRect area = caption_->contentsRect();
    // Fewer words than controls leave the last controls without one, and a destroyed control is
    // skipped along with its word.
    for (int i = 0; i < words.size() && i < controls_.size(); ++i) {
      if (!controls_[i]) continue;
      // The control's left edge relative to the caption, clamped below to the caption's contents.
      const int x = controls_[i]->mapTo(caption_->window(), QPoint(0, 0)).x() -
                    caption_->mapTo(caption_->window(), QPoint(0, 0)).x();
      painter.drawText(QRect(std::max(x, area.left()), area.top(), area.right() - std::max(x, area.left()), area.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, words[i]);
    }
    // Returning true replaces QLabel's own painting of the whole text.
    return true;
  }

 private:
  QLabel* caption_;
  QList<QPointer<QWidget>> controls_;
};

class CaptionGap : public QObject {
 public:
  CaptionGap(QLabel* caption, QWidget* value) : QObject(caption), caption_(caption), value_(value) {
    // As the caption's child, the value is positioned in caption coordinates and deleted with the
    // caption.
    value->setParent(caption);
    caption->installEventFilter(this);
    place();
    value->show();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange) place();
    return false;
  }

 private:
  void place() {
    if (!value_) return;
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    const QString text = caption_->text();
    qsizetype start = -1, length = 0;
    for (auto it = blanks.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      // Strict > keeps the first of equally wide runs.
      if (m.capturedLength() > length) start = m.capturedStart(), length = m.capturedLength();
    }
    if (start < 0) return;
    const QFontMetrics fm = caption_->fontMetrics();
    const QRect area = caption_->contentsRect();
    // Half a blank of margin is left on each side. Example: a 12-blank run with 6-pixel blanks
    // gives a 66-pixel box starting 3 pixels into the run.
    const int left = area.left() + caption_->indent() + fm.horizontalAdvance(text.left(start)) + fm.horizontalAdvance(' ') / 2;
    const int width = fm.horizontalAdvance(text.mid(start, length)) - fm.horizontalAdvance(' ');
    value_->setGeometry(left, area.top(), width, area.height());
  }

  QLabel* caption_;
  QPointer<QWidget> value_;
};

}  // namespace

void place_in_caption_gap(QLabel* caption, QWidget* value) { new CaptionGap(caption, value); }

void align_caption_words(QLabel* caption, const QList<QWidget*>& controls) { new CaptionWords(caption, controls); }

bool caption_words_aligned(const QLabel* caption) {
  return direct_child_of_type<CaptionWords>(caption) != nullptr;
}
