// Benchmark input that resembles a web archive of an Office document with pictures: MIME headers,
// HTML with repeated markup and Chinese text (GBK in quoted-printable parts, UTF-8 in 8-bit parts),
// tables of numbers, and base64 parts of picture data, some smooth and compressible, some random
// like already compressed images. Deterministic for a given size and seed on every platform.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvd::bench {

// Deterministic generator: each Next adds a fixed odd constant to the state and mixes the sum with
// two xor-shift-multiply rounds, so the sequence depends only on the seed and the number of calls.
class BenchRandom {
 public:
  explicit BenchRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Result lies in 0..bound-1, taken as the remainder of one Next.
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
  // Small values far more often than large ones, like word frequencies.
  std::size_t Skewed(std::size_t bound) { return std::min(Below(bound), Below(bound)); }

 private:
  // Advanced only by Next; the other members draw through it.
  std::uint64_t state_;
};

class WebArchiveWriter {
 public:
  // The 32-bit seed widens to the generator's 64-bit state, so equal seeds give equal output.
  WebArchiveWriter(std::size_t size, std::uint32_t seed) : size_(size), rng_(seed) {
    out_.reserve(size + 4096);
  }

  // Writes the MIME preamble, then whole parts until the size is reached or passed, then cuts the
  // buffer back to exactly size_ bytes, so the last part usually ends mid-way. The buffer is moved
  // out, so one writer makes one result.
  std::vector<std::uint8_t> Make() {
    Put("MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"" + Boundary() +
        "\"\r\n\r\nThis document is a Single File Web Page, also known as a Web Archive file.\r\n");
    for (int part = 0; out_.size() < size_; ++part) {
      const std::size_t choice = rng_.Below(10);
      // Every fourth part, from part 0, is HTML; each other part draws 0..9: 0..2 HTML, 3..5 a
      // smooth picture, 6..9 a random picture.
      if (part % 4 == 0 || choice < 3) {
        HtmlPart(part);
      } else if (choice < 6) {
        ImagePart(part, true);
      } else {
        ImagePart(part, false);
      }
    }
    // Trims the overshoot of the last part; a size below the preamble's length cuts the preamble
    // too.
    out_.resize(size_);
    return std::move(out_);
  }

 private:
  // One fixed boundary shared by the preamble and each part header.
  std::string Boundary() const { return "----=_NextPart_01DA2B3C.4D5E6F70"; }

  void Put(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }

  // Each part opens with CRLF, "--" and the boundary, then three header lines and a blank line.
  void PartHeader(const std::string& location, const char* encoding, const char* type) {
    Put("\r\n--" + Boundary() + "\r\nContent-Location: file:///C:/8F3A21C7/" + location +
        "\r\nContent-Transfer-Encoding: " + encoding + "\r\nContent-Type: " + type + "\r\n\r\n");
  }

  // One Chinese character, as GBK or UTF-8 bytes, from a vocabulary with skewed frequencies.
  void Chinese(std::string& html, bool gbk) {
    // Index 0..599, small ones favoured. GBK: lead 0xB0..0xD7, trail 0xA1..0xFE; index 45 gives B5
    // C2. UTF-8: code 0x4E00..0x9FA5 as three bytes; index 1 gives code 0x4E61, bytes E4 B9 A1.
    const std::size_t index = rng_.Skewed(600);
    if (gbk) {
      html += static_cast<char>(0xB0 + index % 40);
      html += static_cast<char>(0xA1 + index * 7 % 94);
    } else {
      const std::size_t code = 0x4E00 + index * 97 % 20902;
      html += static_cast<char>(0xE0 | (code >> 12));
      html += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      html += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  void English(std::string& html) {
    static constexpr std::string_view kWords[] = {
        "the",     "of",      "and",    "report",   "quarter", "revenue", "document",
        "project", "total",   "market", "customer", "service", "a",       "in",
        "for",     "with",    "growth", "plan",     "we",      "table",   "figure",
        "results", "process", "system", "team",     "review",  "budget",  "is"};
    // Skewed favours the words listed first, so "the" and "of" recur most.
    html += kWords[rng_.Skewed(std::size(kWords))];
    html += ' ';
  }

  std::string Paragraph(bool gbk) {
    std::string html =
        "<p class=MsoNormal style='text-indent:21.0pt;line-height:150%'><span "
        "style='font-size:10.5pt;line-height:150%;font-family:\"SimSun\"'>";
    // 20..219 items per paragraph; two thirds of paragraphs are Chinese, and in those 11 of 12
    // items are characters.
    const std::size_t length = 20 + rng_.Below(200);
    const bool chinese = rng_.Below(3) != 0;
    for (std::size_t i = 0; i < length; ++i) {
      if (chinese && rng_.Below(12) != 0) {
        Chinese(html, gbk);
      } else {
        English(html);
      }
    }
    html +=
        "</span><span lang=EN-US>" + std::to_string(rng_.Below(10000)) + "<o:p></o:p></span></p>";
    return html;
  }

  std::string TableRow() {
    std::string html = " <tr height=19 style='height:14.25pt'>\n";
    for (int column = 0; column < 6; ++column) {
      // Six cells per row, class xl65..xl68, number 0..99999 with a fraction part 0..99.
      html += "  <td class=xl" + std::to_string(65 + rng_.Below(4)) +
              " align=right style='border-top:none'>" + std::to_string(rng_.Below(100000)) + "." +
              std::to_string(rng_.Below(100)) + "</td>\n";
    }
    return html + " </tr>";
  }

  void HtmlPart(int part) {
    // Parts 0 and 1 mod 3 are GBK in quoted-printable, parts 2 mod 3 are UTF-8 in 8-bit; part 5,
    // for example, is UTF-8.
    const bool gbk = part % 3 != 2;
    PartHeader("sheet" + std::to_string(part) + ".htm", gbk ? "quoted-printable" : "8bit",
               gbk ? "text/html; charset=\"gb2312\"" : "text/html; charset=\"utf-8\"");
    std::string html =
        "<html xmlns:v=\"urn:schemas-microsoft-com:vml\" "
        "xmlns:o=\"urn:schemas-microsoft-com:office:"
        "office\">\n<head>\n<style>\np.MsoNormal, li.MsoNormal {margin:0cm; font-size:10.5pt; "
        "font-family:\"Times New Roman\";}\n</style>\n</head>\n<body lang=ZH-CN>\n";
    // 20..219 blocks; a quarter are tables of 0..29 rows, and after any block one in eight adds an
    // image reference image0..image29.png.
    const std::size_t blocks = 20 + rng_.Below(200);
    for (std::size_t i = 0; i < blocks; ++i) {
      if (rng_.Below(4) == 0) {
        html += "<table border=0 cellpadding=0 cellspacing=0 width=640>\n";
        for (std::size_t row = rng_.Below(30); row > 0; --row) html += TableRow() + "\n";
        html += "</table>\n";
      } else {
        html += Paragraph(gbk) + "\n";
      }
      if (rng_.Below(8) == 0) {
        html +=
            "<p class=MsoNormal><img width=553 height=" + std::to_string(100 + rng_.Below(400)) +
            " src=\"sheet.files/image" + std::to_string(rng_.Below(30)) + ".png\"></p>\n";
      }
    }
    html += "</body>\n</html>\n";
    // The text is built with bare line feeds and becomes CRLF on output in both encodings.
    if (gbk) {
      QuotedPrintable(html);
    } else {
      PutWithCrlf(html);
    }
  }

  void PutWithCrlf(const std::string& text) {
    for (char c : text) {
      // The generated text holds no carriage returns, so each line feed becomes exactly one CRLF.
      if (c == '\n') out_.push_back('\r');
      out_.push_back(static_cast<std::uint8_t>(c));
    }
  }

  // Escapes bytes 0x80 and above and '=' as =XX and keeps encoded lines at most 75 characters plus
  // a soft-break '='.
  void QuotedPrintable(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t column = 0;
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '\n') {
        Put("\r\n");
        column = 0;
        continue;
      }
      const bool escape = c >= 0x80 || c == '=';
      // At column 73 an escape needs 3 characters, 76 exceeds 75, so a soft break comes first.
      if (column + (escape ? 3 : 1) > 75) {
        Put("=\r\n");
        column = 0;
      }
      if (escape) {
        out_.push_back('=');
        out_.push_back(static_cast<std::uint8_t>(kHex[c >> 4]));
        out_.push_back(static_cast<std::uint8_t>(kHex[c & 15]));
        column += 3;
      } else {
        out_.push_back(c);
        ++column;
      }
    }
  }

  // Smooth pictures: rows of slowly changing 24-bit pixels in runs, with a little noise.
  std::vector<std::uint8_t> SmoothPicture(std::size_t bytes) {
    // Runs of 1..64 copies of one pixel; after each run one channel moves by -3..+3, wrapping
    // modulo 256 (1 minus 3 gives 254).
    std::vector<std::uint8_t> pixels;
    pixels.reserve(bytes + 3);
    std::uint8_t rgb[3] = {static_cast<std::uint8_t>(rng_.Below(256)),
                           static_cast<std::uint8_t>(rng_.Below(256)),
                           static_cast<std::uint8_t>(rng_.Below(256))};
    while (pixels.size() < bytes) {
      std::size_t run = 1 + rng_.Skewed(64);
      while (run-- > 0) pixels.insert(pixels.end(), rgb, rgb + 3);
      const std::size_t channel = rng_.Below(3);
      rgb[channel] = static_cast<std::uint8_t>(rgb[channel] + rng_.Below(7) - 3);
    }
    // The last run may pass the requested size; the excess is dropped.
    pixels.resize(bytes);
    return pixels;
  }

  std::vector<std::uint8_t> RandomPicture(std::size_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    // Takes bits 24..31 of each draw, one draw per byte.
    for (auto& b : data) b = static_cast<std::uint8_t>(rng_.Next() >> 24);
    return data;
  }

  void ImagePart(int part, bool smooth) {
    PartHeader("sheet.files/image" + std::to_string(part) + (smooth ? ".png" : ".jpg"), "base64",
               smooth ? "image/png" : "image/jpeg");
    // 2000..121999 picture bytes before encoding.
    const std::size_t bytes = 2000 + rng_.Below(120000);
    Base64(smooth ? SmoothPicture(bytes) : RandomPicture(bytes));
  }

  // Three bytes become four characters, 76 characters per line, ended by CRLF.
  void Base64(const std::vector<std::uint8_t>& data) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t column = 0;
    for (std::size_t i = 0; i < data.size(); i += 3) {
      const std::size_t n = std::min<std::size_t>(3, data.size() - i);
      std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16;
      if (n > 1) v |= static_cast<std::uint32_t>(data[i + 1]) << 8;
      if (n > 2) v |= data[i + 2];
      for (std::size_t k = 0; k < 4; ++k) {
        // For n input bytes, n+1 characters come from the alphabet and the rest are '=': one byte
        // gives two characters and "==", two give three and "=".
        out_.push_back(k <= n ? static_cast<std::uint8_t>(kAlphabet[(v >> (18 - 6 * k)) & 63])
                              : '=');
      }
      column += 4;
      if (column == 76) {
        Put("\r\n");
        column = 0;
      }
    }
    Put("\r\n");
  }

  // Target length; Make keeps adding parts until out_ reaches it.
  std::size_t size_;
  BenchRandom rng_;
  std::vector<std::uint8_t> out_;
};

// Same size and seed give the same bytes.
inline std::vector<std::uint8_t> MakeWebArchiveLikeData(std::size_t size, std::uint32_t seed) {
  return WebArchiveWriter(size, seed).Make();
}

}  // namespace kvd::bench
