#include "html/page.hpp"

#include <cstdint>

#include "common/utf8.hpp"

namespace zelto::html {

const char16_t kCodePage437[256] = {
    u' ', u'☺', u'☻',  u'♥',      u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼', u'►', u'◄',
    u'↕', u'‼', u'¶',  u'§',      u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼', u' ', u'!', u'"', u'#',
    u'$', u'%', u'&',  u'\'',     u'(', u')', u'*', u'+', u',', u'-', u'.', u'/', u'0', u'1', u'2', u'3', u'4', u'5',
    u'6', u'7', u'8',  u'9',      u':', u';', u'<', u'=', u'>', u'?', u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G',
    u'H', u'I', u'J',  u'K',      u'L', u'M', u'N', u'O', u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y',
    u'Z', u'[', u'\\', u']',      u'^', u'_', u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k',
    u'l', u'm', u'n',  u'o',      u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}',
    u'~', u'⌂', u'Ç',  u'ü',      u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ',  u'ô',      u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ', u'á', u'í',
    u'ó', u'ú', u'ñ',  u'Ñ',      u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»', u'░', u'▒', u'▓', u'│',
    u'┤', u'╡', u'╢',  u'╖',      u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐', u'└', u'┴', u'┬', u'├', u'─', u'┼',
    u'╞', u'╟', u'╚',  u'╔',      u'╩', u'╦', u'╠', u'═', u'╬', u'╧', u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫',
    u'╪', u'┘', u'┌',  u'█',      u'▄', u'▌', u'▐', u'▀', u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ',
    u'Ω', u'δ', u'∞',  u'φ',      u'ε', u'∩', u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√',
    u'ⁿ', u'²', u'■',  u'\u00A0',
};

namespace {

// The font: DejaVu Sans Mono's glyphs of code page 437, made by
// tools/make_page_font.py.
constexpr std::string_view kFont =
#include "html/page_font.inc"
    ;

// The 16 colours of the VGA's text mode, in the order of SGR's numbers
// (black, red, green, yellow, blue, magenta, cyan, white), then the bright
// ones; the VGA's dark yellow is brown.
constexpr std::string_view kColours[16] = {
    "#000", "#a00", "#0a0", "#a50", "#00a", "#a0a", "#0aa", "#aaa",
    "#555", "#f55", "#5f5", "#ff5", "#55f", "#f5f", "#5ff", "#fff",
};

// A row is 80 cells of the font's advance, 1233 of its 2048 units: 48.164
// of its size. The line is exactly the font's ascent and descent (1901 and
// 483 units), so that the box and block glyphs of one row meet those of the
// next. On a screen narrower than 80 cells at 16 pixels the font shrinks
// with it; the grid never wraps.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"zelto-html " ZELTO_VERSION
    "\">\n"
    "<title>";
constexpr std::string_view kStyle =
    "</title>\n"
    "<style>\n"
    "html{background:#000;color:#aaa}\n"
    "body{margin:0;padding:8px 0}\n"
    "pre{margin:0 auto;width:80ch;overflow:hidden;white-space:pre;"
    "font:16px/1.1640625 zelto437,monospace;font-size:min(16px,calc((100vw - 2px)/48.164));"
    "font-kerning:none;font-variant-ligatures:none;letter-spacing:0;word-spacing:0;"
    "-webkit-text-size-adjust:none;text-size-adjust:none}\n"
    ".k{animation:k 1s step-end infinite}\n"
    "@keyframes k{50%{color:transparent}}\n"
    "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n";
constexpr std::string_view kBody =
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<pre>";
constexpr std::string_view kEnd =
    "</pre>\n"
    "</body>\n"
    "</html>\n";

void PutUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A character of the text: the three that HTML would read as markup are
// written as references.
void PutText(char32_t code, std::string& out) {
  switch (code) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: PutUtf8(code, out); return;
  }
}

void PutNumber(int value, std::string& out) {
  if (value >= 10) out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

void PutCodePage437(std::string_view text, std::string& out) {
  for (char c : text) PutText(kCodePage437[static_cast<unsigned char>(c)], out);
}

}  // namespace

std::string PageTitle(std::string_view sauceTitle, std::string_view name) {
  std::string title;
  if (!sauceTitle.empty()) {
    PutCodePage437(sauceTitle, title);
  } else if (Utf8Kind(name) != Utf8::kInvalid) {
    for (char c : name) {
      // Bytes below 0x20 would be controls in the title: shown as the PC
      // shows them.
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20) {
        PutText(kCodePage437[byte], title);
      } else if (byte < 0x80) {
        PutText(byte, title);
      } else {
        title += c;
      }
    }
  } else {
    PutCodePage437(name, title);
  }
  return title;
}

void WritePage(const Screen& screen, std::string_view title, std::string& page) {
  page += kHead;
  page += title;
  page += kStyle;
  page += "@font-face{font-family:zelto437;src:url(data:font/woff2;base64,";
  page += kFont;
  page += ") format(\"woff2\")}\n";
  for (int colour = 0; colour < 16; ++colour) {
    page += ".f";
    PutNumber(colour, page);
    page += "{color:";
    page += kColours[colour];
    page += "}.b";
    PutNumber(colour, page);
    page += "{background:";
    page += kColours[colour];
    page += "}\n";
  }
  page += kBody;
  const Cell plain{};
  for (int row = 0; row < screen.Rows(); ++row) {
    if (row > 0) page += '\n';
    int column = 0;
    while (column < kColumns) {
      const Cell& first = screen.At(row, column);
      int end = column + 1;
      while (end < kColumns) {
        const Cell& next = screen.At(row, end);
        if (next.foreground != first.foreground || next.background != first.background || next.blink != first.blink)
          break;
        ++end;
      }
      const bool styled = first.foreground != plain.foreground || first.background != plain.background || first.blink;
      if (styled) {
        page += "<span class=\"";
        const char* space = "";
        if (first.foreground != plain.foreground) {
          page += 'f';
          PutNumber(first.foreground, page);
          space = " ";
        }
        if (first.background != plain.background) {
          page += space;
          page += 'b';
          PutNumber(first.background, page);
          space = " ";
        }
        if (first.blink) {
          page += space;
          page += 'k';
        }
        page += "\">";
      }
      for (int k = column; k < end; ++k) PutText(kCodePage437[screen.At(row, k).glyph], page);
      if (styled) page += "</span>";
      column = end;
    }
  }
  page += kEnd;
}

}  // namespace zelto::html
