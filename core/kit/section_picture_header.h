#pragma once
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <array>

#include "core/kit/shape_sizes.h"

// A header whose sections the style draws once per look (title, size, state, font) and which are
// copied from then on: the style's shaded section costs many times a copy, and a list paints its
// headers whenever it is painted. A section keeps the picture of its latest look only: a list
// that grows all day widens its row numbers and narrows its columns, and pictures of sizes no
// longer shown would otherwise stay until the bound.
class SectionPictureHeader : public QHeaderView {
 public:
  SectionPictureHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    // As a table view sets up its own headers.
    setSectionsClickable(true);
    setHighlightSections(true);
    // Rows gone take their numbers' pictures with them.
    connect(this, &QHeaderView::sectionCountChanged, this, [this](int, int count) {
      pictures_.removeIf([count](const auto& kept) { return kept.key() >= count; });
    });
  }

  // How many sections keep a picture now.
  int kept_pictures() const { return static_cast<int>(pictures_.size()); }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override;

 private:
  struct SectionLook {
    QString text;
    QSize size;
    int state;
    std::array<int, 6> places;  // position, selected position, sort mark, alignment, eliding, drag target
    QFont font;
    qint64 palette;
    bool operator==(const SectionLook& o) const {
      return size == o.size && state == o.state && places == o.places && palette == o.palette && text == o.text &&
             font == o.font;
    }
    friend size_t qHash(const SectionLook& l, size_t seed = 0) {
      return qHashMulti(seed, l.text, l.size.width(), l.size.height(), l.state, l.places[0], l.places[3], l.palette);
    }
  };
  struct Picture {
    SectionLook look;
    QPixmap picture;
  };
  mutable QHash<int, Picture> pictures_;  // by logical section
  mutable QSet<SectionLook> seen_;
};

// Row numbers sized by shape: the header measures up to 200 of them whenever the rows change.
class RowNumberHeader : public SectionPictureHeader {
 public:
  explicit RowNumberHeader(QWidget* parent) : SectionPictureHeader(Qt::Vertical, parent) {}

 protected:
  QSize sectionSizeFromContents(int logical) const override;

 private:
  mutable ShapeSizes sizes_;
};
