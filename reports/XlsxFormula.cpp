#include "reports/XlsxFormula.h"

#include <QString>

#include <cstddef>

namespace xlsxformula {
namespace {

constexpr long kMaxRow = 1048576;
constexpr long kMaxColumn = 16384;

enum class Kind { Other, String, Error, Bracket, Sheet, Word, Ref, Function };

struct Piece {
    Kind kind;
    std::string_view text;
    bool external = false; // a sheet of another workbook
};

bool isWordChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '$' || c == '\\' || c >= 0x80;
}

std::size_t wordEnd(std::string_view f, std::size_t i)
{
    while (i < f.size() && isWordChar(static_cast<unsigned char>(f[i]))) ++i;
    return i;
}

// "$AB" -> 28 (absolute); false unless one to three capitals, optionally after a '$'.
bool parseColumn(std::string_view s, long &col, bool &abs)
{
    abs = !s.empty() && s[0] == '$';
    if (abs) s.remove_prefix(1);
    if (s.empty() || s.size() > 3) return false;
    col = 0;
    for (char c : s) {
        if (c < 'A' || c > 'Z') return false;
        col = col * 26 + (c - 'A' + 1);
    }
    return col <= kMaxColumn;
}

bool parseRow(std::string_view s, long &row, bool &abs)
{
    abs = !s.empty() && s[0] == '$';
    if (abs) s.remove_prefix(1);
    if (s.empty() || s.size() > 7) return false;
    row = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        row = row * 10 + (c - '0');
    }
    return row >= 1 && row <= kMaxRow;
}

bool isCellRef(std::string_view w)
{
    std::size_t i = w.empty() || w[0] != '$' ? 0 : 1;
    while (i < w.size() && w[i] >= 'A' && w[i] <= 'Z') ++i;
    if (i == 0 || i >= w.size()) return false;
    long col, row;
    bool a;
    return parseColumn(w.substr(0, i), col, a) && parseRow(w.substr(i), row, a);
}

bool isColumnOnly(std::string_view w)
{
    long col;
    bool a;
    return parseColumn(w, col, a);
}

bool isRowOnly(std::string_view w)
{
    long row;
    bool a;
    return parseRow(w, row, a);
}

std::vector<Piece> tokenize(std::string_view f)
{
    std::vector<Piece> out;
    std::size_t i = 0;
    bool afterBracket = false;
    while (i < f.size()) {
        const std::size_t start = i;
        const char c = f[i];
        Piece p{Kind::Other, {}};
        if (c == '"') {
            ++i;
            while (i < f.size()) {
                if (f[i] == '"' && i + 1 < f.size() && f[i + 1] == '"') i += 2;
                else if (f[i++] == '"') break;
            }
            p.kind = Kind::String;
        } else if (c == '\'') {
            ++i;
            while (i < f.size()) {
                if (f[i] == '\'' && i + 1 < f.size() && f[i + 1] == '\'') i += 2;
                else if (f[i++] == '\'') break;
            }
            if (i < f.size() && f[i] == '!') {
                ++i;
                p.kind = Kind::Sheet;
                p.external = afterBracket || f.substr(start, i - start).find('[') != std::string_view::npos;
            }
        } else if (c == '[') {
            int depth = 0;
            while (i < f.size()) {
                if (f[i] == '\'' && i + 1 < f.size()) ++i;  // escapes the next character
                else if (f[i] == '[') ++depth;
                else if (f[i] == ']' && --depth == 0) {
                    ++i;
                    break;
                }
                ++i;
            }
            p.kind = Kind::Bracket;
        } else if (c == '#') {
            ++i;
            while (i < f.size() && (isWordChar(static_cast<unsigned char>(f[i])) || f[i] == '/')) ++i;
            if (i < f.size() && (f[i] == '!' || f[i] == '?')) ++i;
            p.kind = Kind::Error;
        } else if (isWordChar(static_cast<unsigned char>(c))) {
            i = wordEnd(f, i);
            if (i < f.size() && f[i] == '!') {
                ++i;
                p.kind = Kind::Sheet;
                p.external = afterBracket;
            } else if (i + 1 < f.size() && f[i] == ':' && isWordChar(static_cast<unsigned char>(f[i + 1])) &&
                       wordEnd(f, i + 1) < f.size() && f[wordEnd(f, i + 1)] == '!') {
                i = wordEnd(f, i + 1) + 1;  // Sheet1:Sheet3!
                p.kind = Kind::Sheet;
                p.external = afterBracket;
            } else if (i < f.size() && f[i] == '(') {
                p.kind = Kind::Function;
            } else {
                p.kind = isCellRef(f.substr(start, i - start)) ? Kind::Ref : Kind::Word;
            }
        } else {
            ++i;
        }
        p.text = f.substr(start, i - start);
        afterBracket = p.kind == Kind::Bracket;
        out.push_back(p);
    }
    // Whole columns (A:C) and whole rows (2:5) are references only as the two ends of a range.
    for (std::size_t k = 0; k + 2 < out.size(); ++k) {
        if (out[k].kind != Kind::Word || out[k + 1].text != ":" || out[k + 2].kind != Kind::Word) continue;
        if ((isColumnOnly(out[k].text) && isColumnOnly(out[k + 2].text)) ||
            (isRowOnly(out[k].text) && isRowOnly(out[k + 2].text))) {
            out[k].kind = out[k + 2].kind = Kind::Ref;
            k += 2;
        }
    }
    return out;
}

bool sameName(std::string_view a, std::string_view b)
{
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

// The sheet names of a Sheet piece, unquoted: one, or two for a 3-D reference.
std::vector<std::string> sheetNames(std::string_view piece)
{
    std::string_view s = piece.substr(0, piece.size() - 1);  // without '!'
    std::string plain;
    if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') {
        s = s.substr(1, s.size() - 2);
        for (std::size_t i = 0; i < s.size(); ++i) {
            plain += s[i];
            if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
        }
    } else {
        plain = std::string(s);
    }
    // Sheet names cannot hold a colon, so one separates the two ends of a 3-D reference.
    const std::size_t colon = plain.find(':');
    if (colon == std::string::npos) return {plain};
    return {plain.substr(0, colon), plain.substr(colon + 1)};
}

bool needsQuotes(std::string_view name)
{
    if (name.empty()) return true;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_')) return true;
    for (unsigned char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return true;
    // Names that read as a cell (AB12), an R1C1 reference (R2C3, R, C7) or a truth value.
    std::string up;
    for (unsigned char c : name) up += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const std::size_t letters = up.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (letters != std::string::npos && letters >= 1 && letters <= 3 &&
        up.find_first_not_of("0123456789", letters) == std::string::npos)
        return true;
    std::size_t i = 0;
    if (i < up.size() && up[i] == 'R') {
        ++i;
        while (i < up.size() && up[i] >= '0' && up[i] <= '9') ++i;
    }
    if (i < up.size() && up[i] == 'C') {
        ++i;
        while (i < up.size() && up[i] >= '0' && up[i] <= '9') ++i;
    }
    if (i == up.size()) return true;
    return up == "TRUE" || up == "FALSE";
}

std::string shiftRef(std::string_view ref, int rows, int cols)
{
    std::size_t i = !ref.empty() && ref[0] == '$' ? 1 : 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') ++i;
    const bool hasColumn = i > (ref[0] == '$' ? 1u : 0u);
    std::string_view colText = hasColumn ? ref.substr(0, i) : std::string_view();
    std::string_view rowText = hasColumn ? ref.substr(i) : ref;
    std::string out;
    bool abs = false;
    long col = 0, row = 0;
    if (hasColumn && parseColumn(colText, col, abs)) {
        if (!abs) col += cols;
        if (col < 1 || col > kMaxColumn) return "#REF!";
        std::string letters;
        for (long c = col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
        out += (abs ? "$" : "") + letters;
    }
    if (!rowText.empty() && parseRow(rowText, row, abs)) {
        if (!abs) row += rows;
        if (row < 1 || row > kMaxRow) return "#REF!";
        out += (abs ? "$" : "") + std::to_string(row);
    }
    return out;
}

} // namespace

std::string QuoteSheetName(std::string_view name)
{
    if (!needsQuotes(name)) return std::string(name);
    std::string out = "'";
    for (char c : name) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string RenameSheet(std::string_view formula, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(formula.size());
    for (const Piece &p : tokenize(formula)) {
        if (p.kind != Kind::Sheet || p.external) {
            out += p.text;
            continue;
        }
        std::vector<std::string> names = sheetNames(p.text);
        bool changed = false;
        for (std::string &n : names)
            if (sameName(n, from)) {
                n = std::string(to);
                changed = true;
            }
        if (!changed) {
            out += p.text;
            continue;
        }
        if (names.size() == 1) {
            out += QuoteSheetName(names[0]);
        } else {
            const std::string both = names[0] + ":" + names[1];
            out += needsQuotes(names[0]) || needsQuotes(names[1]) ? QuoteSheetName(both) : both;
        }
        out += '!';
    }
    return out;
}

std::string Shift(std::string_view formula, int rows, int cols)
{
    std::string out;
    out.reserve(formula.size());
    for (const Piece &p : tokenize(formula))
        out += p.kind == Kind::Ref ? shiftRef(p.text, rows, cols) : std::string(p.text);
    return out;
}

Dependencies DependenciesOf(std::string_view formula)
{
    Dependencies d;
    for (const Piece &p : tokenize(formula)) {
        if (p.kind == Kind::Sheet && !p.external) {
            const std::vector<std::string> names = sheetNames(p.text);
            if (names.size() > 1) d.dynamic = true;
            d.sheets.insert(d.sheets.end(), names.begin(), names.end());
        } else if (p.kind == Kind::Word) {
            const unsigned char c = static_cast<unsigned char>(p.text[0]);
            if (!(c >= '0' && c <= '9') && c != '.' && !sameName(p.text, "TRUE") && !sameName(p.text, "FALSE"))
                d.names.emplace_back(p.text);
        } else if (p.kind == Kind::Function && (sameName(p.text, "INDIRECT") || sameName(p.text, "OFFSET"))) {
            d.dynamic = true;
        }
    }
    return d;
}

} // namespace xlsxformula
