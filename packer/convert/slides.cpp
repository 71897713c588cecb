/*
 * Turns a PDF of slides into a web archive. Every page is first measured and its text read; a page
 * of img tags is then written as the first part, and each page is rendered to a PNG at its
 * measured size and added as the next part. Names come from SlideName alone, so the page's src
 * values and the parts' locations agree. Pictures are rendered one at a time, after the page, so
 * only one PNG is held at once.
 */
#include "convert/slides.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QSize>
#include <QString>
#include <cmath>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "convert/mhtml.h"

namespace kvd::packer {
namespace {

struct Slide {
  QSize size;
  QString text;
};

// Numbers from 1: index 0 gives "slide1.png".
std::string SlideName(int index) {
  return "slide" + std::to_string(index + 1) + ".png";
}

// The width and height attributes let the browser lay out each slide before its picture decodes,
// and the style scales it down to the window with the aspect kept. The alt text is the slide's
// text on one line, escaped.
QString PageHtml(const QString& title, const std::vector<Slide>& slides) {
  QString html =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title.toHtmlEscaped() +
      "</title>\n<style>\n"
      "body { margin: 0; padding: 16px 0 0; background: #808080; }\n"
      "img { display: block; margin: 0 auto 16px; max-width: calc(100% - 32px); height: auto;"
      " background: #fff; box-shadow: 0 2px 6px rgba(0, 0, 0, 0.5); }\n"
      "</style>\n</head>\n<body>\n";
  for (std::size_t i = 0; i < slides.size(); ++i) {
    html += QString("<img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"%4\">\n")
                .arg(QString::fromStdString(SlideName(static_cast<int>(i))))
                .arg(slides[i].size.width())
                .arg(slides[i].size.height())
                .arg(slides[i].text.simplified().toHtmlEscaped());
  }
  return html + "</body>\n</html>\n";
}

// A null image or a failed PNG encoding throws instead of leaving an empty part.
QByteArray SlidePicture(QPdfDocument& pdf, int page, QSize size) {
  const QImage picture = pdf.render(page, size);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (picture.isNull() || !picture.save(&buffer, "PNG")) {
    throw ConversionError("无法绘制第 " + std::to_string(page + 1) + " 张幻灯片");
  }
  return png;
}

}  // namespace

void WriteSlidesArchive(const std::filesystem::path& pdfPath, const std::filesystem::path& target) {
  QPdfDocument pdf;
  if (pdf.load(QString::fromStdString(pdfPath.string())) != QPdfDocument::Error::None) {
    throw ConversionError("无法读取 LibreOffice 导出的幻灯片");
  }
  std::vector<Slide> slides;
  for (int page = 0; page < pdf.pageCount(); ++page) {
    const QSizeF points = pdf.pagePointSize(page);
    // The height keeps the page's aspect at kSlideWidth: a 720 by 405 point page gives 1280 * 405
    // / 720 = 720 pixels. A page of zero width gives 0, which is raised to 1 so the size stays
    // valid.
    const double height = points.width() > 0 ? kSlideWidth * points.height() / points.width() : 0;
    slides.push_back({QSize(kSlideWidth, std::max(1, static_cast<int>(std::lround(height)))),
                      pdf.getAllText(page).text()});
  }
  // Empty when the PDF has no title; the page's title is then empty too.
  const QString title = pdf.metaData(QPdfDocument::MetaDataField::Title).toString();

  MhtmlWriter archive(target);
  archive.AddPart("slides.html", "text/html; charset=\"utf-8\"",
                  PageHtml(title, slides).toStdString());
  for (std::size_t i = 0; i < slides.size(); ++i) {
    const QByteArray png = SlidePicture(pdf, static_cast<int>(i), slides[i].size);
    archive.AddPart(SlideName(static_cast<int>(i)), "image/png",
                    std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  }
  archive.Finish();
}

}  // namespace kvd::packer
