#include "core/kit/section_picture_header.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {

// The header sections that keep a picture at most: a long list scrolled a row at a time paints
// many row numbers twice.
constexpr int kSectionPictures = 512;

}  // namespace

void SectionPictureHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
  if (!rect.isValid()) return;
  QStyleOptionHeaderV2 option;
  initStyleOption(&option);
  const QBrush button = option.palette.brush(QPalette::Button);
  const QBrush window = option.palette.brush(QPalette::Window);
  initStyleOptionForIndex(&option, logical);
  // A section with its own brushes or a picture, or a scaled screen, is left to the style.
  if (option.palette.brush(QPalette::Button) != button || option.palette.brush(QPalette::Window) != window ||
      !option.icon.isNull() || painter->device()->devicePixelRatio() != 1.0) {
    QHeaderView::paintSection(painter, rect, logical);
    return;
  }
  option.rect = QRect(QPoint(0, 0), rect.size());
  const SectionLook look{option.text,
                         rect.size(),
                         int(option.state),
                         {int(option.position), int(option.selectedPosition), int(option.sortIndicator),
                          int(option.textAlignment), int(option.textElideMode), int(option.isSectionDragTarget)},
                         painter->font(),
                         option.palette.cacheKey()};
  auto it = pictures_.find(logical);
  if (it == pictures_.end() || !(it->look == look)) {
    // Drawn once, a section is drawn by the style: a long list scrolled shows each row number
    // once, and only what is painted again is worth keeping.
    if (!seen_.contains(look)) {
      if (seen_.size() >= kSectionPictures) seen_.clear();
      seen_.insert(look);
      QHeaderView::paintSection(painter, rect, logical);
      return;
    }
    if (it == pictures_.end() && kept_pictures() >= kSectionPictures) pictures_.clear();
    QImage picture(rect.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setFont(painter->font());
    p.setPen(painter->pen());
    p.setBrush(painter->brush());
    p.setLayoutDirection(painter->layoutDirection());
    style()->drawControl(QStyle::CE_Header, &option, &p, this);
    p.end();
    // A section the style covers whole is copied without blending.
    bool opaque = true;
    for (int y = 0; y < picture.height() && opaque; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      for (int x = 0; x < picture.width() && opaque; ++x) opaque = qAlpha(line[x]) == 255;
    }
    it = pictures_.insert(
        logical, {look, QPixmap::fromImage(opaque ? picture.convertToFormat(QImage::Format_RGB32) : picture)});
  }
  painter->drawPixmap(rect.topLeft(), it->picture);
}

QSize RowNumberHeader::sectionSizeFromContents(int logical) const {
  if (!model()) return QHeaderView::sectionSizeFromContents(logical);
  const QString text = model()->headerData(logical, Qt::Vertical, Qt::DisplayRole).toString();
  return sizes_.size(font(), text, [&](const QString&) { return QHeaderView::sectionSizeFromContents(logical); });
}
