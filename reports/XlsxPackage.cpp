#include "reports/XlsxPackage.h"

#include "platform/AtomicFile.h"
#include "reports/XlsxFormula.h"

#include <QSet>
#include <QString>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr const char *kContentTypes = "[Content_Types].xml";
constexpr const char *kRelStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::size_t kMaxSheetName = 31;
constexpr const char *kTypeSheetMain = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr const char *kTypeStyles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

// A template's parts are read whole; these bound what a damaged or hostile file can make us hold.
constexpr zip_uint64_t kMaxPartSize = 64u << 20;
constexpr zip_uint64_t kMaxTotalSize = 256u << 20;
constexpr zip_int64_t kMaxParts = 10000;

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;
constexpr long long kMaxRangeCells = 1 << 20;

const std::string kBlankContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";
const std::string kBlankRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
const std::string kBlankWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const std::string kBlankWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";
const std::string kBlankSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheetData/></worksheet>)";
const std::string kBlankStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// Element names without their namespace prefix: some writers prefix the main namespace.
std::string_view localName(const char *name)
{
    std::string_view n(name);
    const std::size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

std::string prefixOf(pugi::xml_node n)
{
    std::string_view name(n.name());
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

pugi::xml_node child(pugi::xml_node parent, std::string_view local)
{
    for (pugi::xml_node c : parent.children())
        if (c.type() == pugi::node_element && localName(c.name()) == local) return c;
    return {};
}

std::string qualified(pugi::xml_node like, const char *local) { return prefixOf(like) + local; }

bool parse(pugi::xml_document &doc, const std::string &bytes)
{
    return doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                           pugi::encoding_utf8);
}

std::string serialise(const pugi::xml_document &doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// Folder of a part ("xl/workbook.xml" -> "xl/").
std::string folderOf(const std::string &part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the folder of its source part.
std::string resolve(const std::string &folder, const std::string &target)
{
    std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t slash = joined.find('/', start);
        const std::string seg = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const std::string &p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string relsPathOf(const std::string &part)
{
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + name + ".rels";
}

bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// "AB12" -> row 12, column 28; false for anything else or beyond the sheet.
bool parseRef(std::string_view ref, int &row, int &col)
{
    std::size_t i = 0;
    long c = 0, r = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) c = c * 26 + (ref[i++] - 'A' + 1);
    if (i == 0 || i == ref.size()) return false;
    const std::size_t digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 8) r = r * 10 + (ref[i++] - '0');
    if (i != ref.size() || i == digits || ref[digits] == '0') return false;
    if (r < 1 || r > kMaxRow || c < 1 || c > kMaxColumn) return false;
    row = static_cast<int>(r);
    col = static_cast<int>(c);
    return true;
}

bool parseRange(std::string_view range, int &r1, int &c1, int &r2, int &c2)
{
    const std::size_t colon = range.find(':');
    if (colon == std::string_view::npos) {
        if (!parseRef(range, r1, c1)) return false;
        r2 = r1;
        c2 = c1;
        return true;
    }
    if (!parseRef(range.substr(0, colon), r1, c1) || !parseRef(range.substr(colon + 1), r2, c2)) return false;
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    return true;
}

std::string columnLetters(int col)
{
    std::string s;
    while (col > 0) {
        const int d = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + d));
        col = (col - 1) / 26;
    }
    return s;
}

std::string refOf(int row, int col) { return columnLetters(col) + std::to_string(row); }

// Latin-1 text as UTF-8, with the characters XML cannot hold as blanks.
std::string xmlText(const std::string &latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char ch : latin1) {
        if (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') ch = ' ';
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
        } else {
            out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
    return out;
}

bool sameSheetName(const std::string &utf8a, const std::string &utf8b)
{
    return QString::fromUtf8(utf8a.c_str()).compare(QString::fromUtf8(utf8b.c_str()), Qt::CaseInsensitive) == 0;
}

bool forbiddenInSheetName(unsigned char ch) { return ch < 0x20 || (ch && std::strchr("[]:*?/\\", ch)); }

// Excel's rules for a worksheet name (8-bit text); "History" is kept for Excel's change history.
bool validSheetName(const std::string &name)
{
    if (name.empty() || name.size() > kMaxSheetName) return false;
    if (name.front() == '\'' || name.back() == '\'') return false;
    for (unsigned char ch : name)
        if (forbiddenInSheetName(ch)) return false;
    return !sameSheetName(name, "History");
}

// Visits every element below `root`, in document order, without recursion (a template may nest
// deeply).
template <class F> void forEachElement(pugi::xml_node root, F visit)
{
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_element) visit(n);
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling()) n = n.parent();
        if (!n || n == root) break;
        n = n.next_sibling();
    }
}

// Every formula a worksheet or chart holds outside its cells' results: cell formulas,
// validation and conditional-format formulas, chart series, and links to a place in the
// workbook. Returns whether any changed.
bool renameInFormulas(pugi::xml_node root, const std::string &from, const std::string &to)
{
    bool changed = false;
    forEachElement(root, [&](pugi::xml_node e) {
        const std::string_view l = localName(e.name());
        if (l == "f" || l == "formula" || l == "formula1" || l == "formula2") {
            const char *text = e.text().get();
            if (!*text) return;
            const std::string renamed = xlsxformula::RenameSheet(text, from, to);
            if (renamed != text) {
                e.text().set(renamed.c_str());
                changed = true;
            }
        } else if (l == "hyperlink" && e.attribute("location")) {
            const char *loc = e.attribute("location").value();
            const std::string renamed = xlsxformula::RenameSheet(loc, from, to);
            if (renamed != loc) {
                e.attribute("location").set_value(renamed.c_str());
                changed = true;
            }
        }
    });
    return changed;
}

// The cells of a worksheet that hold a formula.
std::vector<pugi::xml_node> formulaCells(pugi::xml_node worksheet)
{
    std::vector<pugi::xml_node> cells;
    for (pugi::xml_node row : child(worksheet, "sheetData").children()) {
        if (row.type() != pugi::node_element || localName(row.name()) != "row") continue;
        for (pugi::xml_node c : row.children())
            if (c.type() == pugi::node_element && localName(c.name()) == "c" && child(c, "f")) cells.push_back(c);
    }
    return cells;
}

// calcPr has its place among the workbook's elements: before these.
pugi::xml_node calcPrOf(pugi::xml_node wb)
{
    if (pugi::xml_node calc = child(wb, "calcPr")) return calc;
    static const char *const after[] = {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                                        "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};
    const std::string name = qualified(wb, "calcPr");
    for (pugi::xml_node c : wb.children())
        for (const char *a : after)
            if (c.type() == pugi::node_element && localName(c.name()) == a) return wb.insert_child_before(name.c_str(), c);
    return wb.append_child(name.c_str());
}

// Rows and cells may leave out their references (they then follow the one before); give every
// row and cell its reference so they can be found and kept in order.
bool normaliseSheetData(pugi::xml_node sheetData)
{
    int lastRow = 0;
    for (pugi::xml_node row : sheetData.children()) {
        if (row.type() != pugi::node_element || localName(row.name()) != "row") continue;
        int r = row.attribute("r").as_int(0);
        if (r <= 0) {
            r = lastRow + 1;
            if (!row.attribute("r")) row.append_attribute("r");
            row.attribute("r").set_value(r);
        }
        if (r > kMaxRow) return false;
        lastRow = r;
        int lastCol = 0;
        for (pugi::xml_node c : row.children()) {
            if (c.type() != pugi::node_element || localName(c.name()) != "c") continue;
            int cr = 0, cc = 0;
            if (!parseRef(c.attribute("r").as_string(), cr, cc)) {
                cc = lastCol + 1;
                if (!c.attribute("r")) c.append_attribute("r");
                c.attribute("r").set_value(refOf(r, cc).c_str());
            }
            lastCol = cc;
        }
    }
    return true;
}

pugi::xml_node findOrAddRow(pugi::xml_node sheetData, int r)
{
    pugi::xml_node before;
    for (pugi::xml_node row : sheetData.children()) {
        if (row.type() != pugi::node_element || localName(row.name()) != "row") continue;
        const int n = row.attribute("r").as_int();
        if (n == r) return row;
        if (n > r) {
            before = row;
            break;
        }
    }
    const std::string name = qualified(sheetData, "row");
    pugi::xml_node row = before ? sheetData.insert_child_before(name.c_str(), before) : sheetData.append_child(name.c_str());
    row.append_attribute("r").set_value(r);
    return row;
}

pugi::xml_node findCell(pugi::xml_node sheetData, int r, int c)
{
    for (pugi::xml_node row : sheetData.children()) {
        if (row.type() != pugi::node_element || localName(row.name()) != "row") continue;
        if (row.attribute("r").as_int() != r) continue;
        for (pugi::xml_node cell : row.children()) {
            int cr = 0, cc = 0;
            if (cell.type() == pugi::node_element && localName(cell.name()) == "c" &&
                parseRef(cell.attribute("r").as_string(), cr, cc) && cc == c)
                return cell;
        }
    }
    return {};
}

pugi::xml_node findOrAddCell(pugi::xml_node sheetData, int r, int c)
{
    pugi::xml_node row = findOrAddRow(sheetData, r);
    pugi::xml_node before;
    for (pugi::xml_node cell : row.children()) {
        int cr = 0, cc = 0;
        if (cell.type() != pugi::node_element || localName(cell.name()) != "c") continue;
        if (!parseRef(cell.attribute("r").as_string(), cr, cc)) continue;
        if (cc == c) return cell;
        if (cc > c) {
            before = cell;
            break;
        }
    }
    const std::string name = qualified(sheetData, "c");
    pugi::xml_node cell = before ? row.insert_child_before(name.c_str(), before) : row.append_child(name.c_str());
    cell.append_attribute("r").set_value(refOf(r, c).c_str());
    // A row's span hint would no longer hold.
    row.remove_attribute("spans");
    return cell;
}

std::string innerText(pugi::xml_node n)
{
    std::string s;
    for (pugi::xml_node t : n.children()) {
        if (t.type() != pugi::node_element) continue;
        const std::string_view l = localName(t.name());
        if (l == "t") s += t.text().get();
        else if (l == "r") s += innerText(t);
    }
    return s;
}

// Reads every entry of a zip; false when any cannot be read whole.
int readZip(const std::string &path, std::map<std::string, std::string> &parts)
{
    int err = 0;
    zip_t *za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return (err == ZIP_ER_NOENT || err == ZIP_ER_OPEN || err == ZIP_ER_READ) ? XLSX_ERR_OPEN : XLSX_ERR_FORMAT;
    int status = XLSX_OK;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    zip_uint64_t total = 0;
    if (n <= 0 || n > kMaxParts) status = XLSX_ERR_FORMAT;
    for (zip_int64_t i = 0; status == XLSX_OK && i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            status = XLSX_ERR_FORMAT;
            break;
        }
        const std::string name(st.name);
        if (name.empty() || name.back() == '/') continue;
        total += st.size;
        if (st.size > kMaxPartSize || total > kMaxTotalSize) {
            status = XLSX_ERR_FORMAT;
            break;
        }
        zip_file_t *f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            status = XLSX_ERR_FORMAT;
            break;
        }
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        const zip_int64_t got = st.size ? zip_fread(f, bytes.data(), st.size) : 0;
        char extra;
        const zip_int64_t more = zip_fread(f, &extra, 1);
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(st.size) || more != 0) {
            status = XLSX_ERR_FORMAT;
            break;
        }
        parts[name] = std::move(bytes);
    }
    zip_discard(za);
    if (status != XLSX_OK) parts.clear();
    return status;
}

// The whole package as zip bytes; the content types come first, as readers expect.
bool writeZip(const std::map<std::string, std::string> &parts, std::string &out)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!src) return false;
    zip_t *za = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    if (!za) {
        zip_source_free(src);
        zip_error_fini(&ze);
        return false;
    }
    zip_source_keep(src);
    bool ok = true;
    auto add = [&](const std::string &name, const std::string &bytes) {
        zip_source_t *s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!s) return false;
        const zip_int64_t idx = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(s);
            return false;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0);
        return true;
    };
    const auto ct = parts.find(kContentTypes);
    if (ct != parts.end()) ok = add(ct->first, ct->second);
    for (const auto &[name, bytes] : parts)
        if (ok && name != kContentTypes) ok = add(name, bytes);
    if (!ok || zip_close(za) != 0) {
        zip_discard(za);  // still open after a failed close
        zip_source_free(src);
        zip_error_fini(&ze);
        return false;
    }
    ok = zip_source_open(src) == 0;
    if (ok) {
        ok = zip_source_seek(src, 0, SEEK_END) == 0;
        const zip_int64_t size = ok ? zip_source_tell(src) : -1;
        ok = ok && size >= 0 && zip_source_seek(src, 0, SEEK_SET) == 0;
        if (ok) {
            out.assign(static_cast<std::size_t>(size), '\0');
            ok = zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size)) == size;
        }
        zip_source_close(src);
    }
    zip_source_free(src);
    zip_error_fini(&ze);
    return ok;
}

} // namespace

XlsxPackage::XlsxPackage() = default;

XlsxPackage::~XlsxPackage() { clear(); }

void XlsxPackage::clear()
{
    delete workbook_;
    delete sheet_;
    delete styles_;
    workbook_ = sheet_ = styles_ = nullptr;
    parts_.clear();
    leftAligned_.clear();
    workbookPath_.clear();
    sheetPath_.clear();
    stylesPath_.clear();
    sharedStringsPath_.clear();
    worksheetTargets_.clear();
    edited_ = false;
}

int XlsxPackage::CreateBlank()
{
    clear();
    parts_[kContentTypes] = kBlankContentTypes;
    parts_["_rels/.rels"] = kBlankRootRels;
    parts_["xl/workbook.xml"] = kBlankWorkbook;
    parts_["xl/_rels/workbook.xml.rels"] = kBlankWorkbookRels;
    parts_["xl/worksheets/sheet1.xml"] = kBlankSheet;
    parts_["xl/styles.xml"] = kBlankStyles;
    const int status = load();
    if (status != XLSX_OK) clear();
    return status;
}

int XlsxPackage::OpenFile(const std::string &path)
{
    clear();
    int status = readZip(path, parts_);
    if (status == XLSX_OK) status = load();
    if (status != XLSX_OK) clear();
    return status;
}

std::string XlsxPackage::Part(const std::string &name) const
{
    const auto it = parts_.find(name);
    return it == parts_.end() ? std::string() : it->second;
}

int XlsxPackage::load()
{
    if (!parts_.count(kContentTypes)) return XLSX_ERR_FORMAT;
    pugi::xml_document rootRels, wbRels, types;
    if (!parts_.count("_rels/.rels") || !parse(rootRels, parts_["_rels/.rels"])) return XLSX_ERR_FORMAT;
    for (pugi::xml_node r : child(rootRels, "Relationships").children())
        if (endsWith(r.attribute("Type").as_string(), "/officeDocument"))
            workbookPath_ = resolve("", r.attribute("Target").as_string());
    if (workbookPath_.empty() || !parts_.count(workbookPath_)) return XLSX_ERR_FORMAT;

    workbook_ = new pugi::xml_document;
    if (!parse(*workbook_, parts_[workbookPath_])) return XLSX_ERR_FORMAT;
    pugi::xml_node wb = workbook_->document_element();
    pugi::xml_node firstSheet = child(child(wb, "sheets"), "sheet");
    if (!firstSheet) return XLSX_ERR_FORMAT;
    std::string rid;
    for (pugi::xml_attribute a : firstSheet.attributes())
        if (endsWith(a.name(), ":id")) rid = a.value();

    const std::string wbRelsPath = relsPathOf(workbookPath_);
    if (!parts_.count(wbRelsPath) || !parse(wbRels, parts_[wbRelsPath])) return XLSX_ERR_FORMAT;
    pugi::xml_node rels = child(wbRels, "Relationships");
    const std::string folder = folderOf(workbookPath_);
    bool relsChanged = false;
    for (pugi::xml_node r = rels.first_child(); r;) {
        pugi::xml_node next = r.next_sibling();
        const std::string type = r.attribute("Type").as_string();
        const std::string target = resolve(folder, r.attribute("Target").as_string());
        if (rid == r.attribute("Id").as_string()) sheetPath_ = target;
        if (endsWith(type, "/worksheet") && parts_.count(target)) worksheetTargets_[r.attribute("Id").as_string()] = target;
        if (endsWith(type, "/styles")) stylesPath_ = target;
        if (endsWith(type, "/sharedStrings")) sharedStringsPath_ = target;
        if (endsWith(type, "/calcChain")) {
            // The calculation chain lists formula cells; a cell we overwrite would leave it
            // wrong, and Excel rebuilds it when it is missing.
            parts_.erase(target);
            rels.remove_child(r);
            relsChanged = true;
        }
        r = next;
    }
    if (sheetPath_.empty() || !parts_.count(sheetPath_)) return XLSX_ERR_FORMAT;
    worksheetTargets_[rid] = sheetPath_;  // the sheet edited, whatever its relationship says

    sheet_ = new pugi::xml_document;
    if (!parse(*sheet_, parts_[sheetPath_])) return XLSX_ERR_FORMAT;
    pugi::xml_node ws = sheet_->document_element();
    if (localName(ws.name()) != "worksheet") return XLSX_ERR_FORMAT;
    pugi::xml_node sheetData = child(ws, "sheetData");
    if (!sheetData) return XLSX_ERR_FORMAT;
    if (!normaliseSheetData(sheetData)) return XLSX_ERR_FORMAT;
    // The stored used range would no longer hold; it is optional.
    if (pugi::xml_node dim = child(ws, "dimension")) ws.remove_child(dim);

    if (!parse(types, parts_[kContentTypes])) return XLSX_ERR_FORMAT;
    pugi::xml_node typesRoot = types.document_element();
    bool typesChanged = false;
    if (stylesPath_.empty()) {
        stylesPath_ = folder + "styles.xml";
        parts_[stylesPath_] = kBlankStyles;
        pugi::xml_node r = rels.append_child(qualified(rels, "Relationship").c_str());
        r.append_attribute("Id").set_value("rIdTessaraStyles");
        r.append_attribute("Type").set_value(kRelStyles);
        r.append_attribute("Target").set_value("styles.xml");
        relsChanged = true;
        pugi::xml_node o = typesRoot.append_child(qualified(typesRoot, "Override").c_str());
        o.append_attribute("PartName").set_value(("/" + stylesPath_).c_str());
        o.append_attribute("ContentType").set_value(kTypeStyles);
        typesChanged = true;
    }
    for (pugi::xml_node o = typesRoot.first_child(); o;) {
        pugi::xml_node next = o.next_sibling();
        const std::string part = resolve("", o.attribute("PartName").as_string());
        if (localName(o.name()) == "Override") {
            if (!parts_.count(part)) {
                // A part that is gone (the calculation chain) takes its type along.
                typesRoot.remove_child(o);
                typesChanged = true;
            } else if (part == workbookPath_ && std::string_view(o.attribute("ContentType").as_string()) != kTypeSheetMain &&
                       std::strstr(o.attribute("ContentType").as_string(), ".template.main+xml")) {
                // A template saved as a workbook is a workbook.
                o.attribute("ContentType").set_value(kTypeSheetMain);
                typesChanged = true;
            }
        }
        o = next;
    }
    styles_ = new pugi::xml_document;
    if (!parse(*styles_, parts_[stylesPath_])) return XLSX_ERR_FORMAT;
    if (!child(styles_->document_element(), "cellXfs")) return XLSX_ERR_FORMAT;
    if (relsChanged) parts_[wbRelsPath] = serialise(wbRels);
    if (typesChanged) parts_[kContentTypes] = serialise(types);
    return XLSX_OK;
}

int XlsxPackage::SetSheetName(const std::string &name)
{
    if (!workbook_) return XLSX_ERR_FORMAT;
    if (!validSheetName(name)) return XLSX_ERR_SHEET_NAME;
    pugi::xml_node sheets = child(workbook_->document_element(), "sheets");
    pugi::xml_node first = child(sheets, "sheet");
    const std::string utf8 = xmlText(name);
    for (pugi::xml_node s : sheets.children()) {
        if (s == first || s.type() != pugi::node_element) continue;
        if (sameSheetName(s.attribute("name").as_string(), utf8)) return XLSX_ERR_SHEET_NAME;  // unique in a workbook
    }
    const std::string old = first.attribute("name").as_string();
    if (!first.attribute("name")) first.append_attribute("name");
    first.attribute("name").set_value(utf8.c_str());
    if (old != utf8) renameReferences(old, utf8);
    edited_ = true;
    return XLSX_OK;
}

std::string XlsxPackage::LegalSheetName(const std::string &wanted) const
{
    std::string name = wanted.substr(0, std::min<std::size_t>(wanted.size(), kMaxSheetName));
    for (char &ch : name)
        if (forbiddenInSheetName(static_cast<unsigned char>(ch))) ch = '_';
    if (name.empty()) name = "Sheet1";
    if (name.front() == '\'') name.front() = '_';
    if (name.back() == '\'') name.back() = '_';

    std::vector<std::string> taken = {"History"};
    if (workbook_) {
        pugi::xml_node sheets = child(workbook_->document_element(), "sheets");
        for (pugi::xml_node s : sheets.children())
            if (s != child(sheets, "sheet") && s.type() == pugi::node_element) taken.push_back(s.attribute("name").as_string());
    }
    auto isTaken = [&](const std::string &latin1) {
        const std::string utf8 = xmlText(latin1);
        return std::any_of(taken.begin(), taken.end(), [&](const std::string &t) { return sameSheetName(t, utf8); });
    };
    // As Excel names a copy: "Tank (2)", "Tank (3)", the name cut to leave room.
    std::string candidate = name;
    for (std::size_t n = 2; isTaken(candidate) && n <= taken.size() + 1; ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        candidate = name.substr(0, std::min(name.size(), kMaxSheetName - suffix.size())) + suffix;
    }
    return candidate;
}

void XlsxPackage::renameReferences(const std::string &from, const std::string &to)
{
    pugi::xml_node wb = workbook_->document_element();
    for (pugi::xml_node dn : child(wb, "definedNames").children()) {
        if (dn.type() != pugi::node_element || localName(dn.name()) != "definedName") continue;
        const char *text = dn.text().get();
        const std::string renamed = xlsxformula::RenameSheet(text, from, to);
        if (renamed != text) dn.text().set(renamed.c_str());
    }
    if (sheet_) renameInFormulas(sheet_->document_element(), from, to);
    // The other worksheets and the charts are edited in their stored form; one that cannot be
    // read is left as it is.
    for (auto &part : parts_) {
        const std::string &name = part.first;
        std::string &bytes = part.second;
        const bool otherSheet = name != sheetPath_ && std::any_of(worksheetTargets_.begin(), worksheetTargets_.end(),
                                                                   [&](const auto &t) { return t.second == name; });
        const bool chart = name.rfind("xl/charts/", 0) == 0 && endsWith(name, ".xml") && name.find("/_rels/") == std::string::npos;
        const bool pivotCache = name.rfind("xl/pivotCache/pivotCacheDefinition", 0) == 0 && endsWith(name, ".xml");
        if (!otherSheet && !chart && !pivotCache) continue;
        pugi::xml_document doc;
        if (!parse(doc, bytes)) continue;
        bool changed = renameInFormulas(doc, from, to);
        if (pivotCache)
            forEachElement(doc, [&](pugi::xml_node e) {
                if (localName(e.name()) == "worksheetSource" && sameSheetName(e.attribute("sheet").as_string(), from)) {
                    e.attribute("sheet").set_value(to.c_str());
                    changed = true;
                }
            });
        if (changed) bytes = serialise(doc);
    }
}

// Writing over the cell that carries a shared formula would leave the rest of its group with
// nothing to follow: the next cell of the group takes the formula over, moved to its place.
void XlsxPackage::handOffSharedFormula(pugi::xml_node sheetData, pugi::xml_node cell)
{
    pugi::xml_node f = child(cell, "f");
    if (!f || std::string_view(f.attribute("t").as_string()) != "shared" || !f.attribute("ref") || !f.attribute("si"))
        return;
    const std::string si = f.attribute("si").as_string();
    const std::string formula = f.text().get();
    int mr = 0, mc = 0;
    if (!parseRef(cell.attribute("r").as_string(), mr, mc)) return;
    struct Member {
        pugi::xml_node f;
        int row, col;
    };
    std::vector<Member> members;
    for (pugi::xml_node row : sheetData.children()) {
        if (row.type() != pugi::node_element || localName(row.name()) != "row") continue;
        for (pugi::xml_node c : row.children()) {
            pugi::xml_node cf = c.type() == pugi::node_element && c != cell ? child(c, "f") : pugi::xml_node();
            int r = 0, col = 0;
            if (cf && std::string_view(cf.attribute("t").as_string()) == "shared" && si == cf.attribute("si").as_string() &&
                parseRef(c.attribute("r").as_string(), r, col))
                members.push_back({cf, r, col});
        }
    }
    if (members.empty()) return;
    int r1 = kMaxRow, c1 = kMaxColumn, r2 = 0, c2 = 0;
    for (const Member &m : members) {
        r1 = std::min(r1, m.row);
        c1 = std::min(c1, m.col);
        r2 = std::max(r2, m.row);
        c2 = std::max(c2, m.col);
    }
    const auto first = std::min_element(members.begin(), members.end(), [](const Member &a, const Member &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    if (first->row == r1 && first->col == c1) {
        // The group's top-left cell leads it now, over what is left of the group.
        first->f.text().set(xlsxformula::Shift(formula, first->row - mr, first->col - mc).c_str());
        if (!first->f.attribute("ref")) first->f.append_attribute("ref");
        const std::string ref = refOf(r1, c1) + (r1 == r2 && c1 == c2 ? "" : ":" + refOf(r2, c2));
        first->f.attribute("ref").set_value(ref.c_str());
    } else {
        // No cell of the rest can lead it: each keeps the formula as its own.
        for (Member &m : members) {
            m.f.text().set(xlsxformula::Shift(formula, m.row - mr, m.col - mc).c_str());
            m.f.remove_attribute("t");
            m.f.remove_attribute("si");
            m.f.remove_attribute("ref");
        }
    }
}

// Cached results of formulas that may read what was written are dropped, and the workbook is
// recalculated when opened. What may read it is found sheet by sheet: the edited sheet, any
// sheet with a formula that names such a sheet or a defined name that does, and every sheet
// with INDIRECT, OFFSET or a 3-D reference.
void XlsxPackage::markForRecalculation()
{
    struct Sheet {
        QString name;
        pugi::xml_document *doc = nullptr;
        std::unique_ptr<pugi::xml_document> owned;
        std::string path;
        std::vector<pugi::xml_node> cells;
        bool dirty = false;
    };
    std::vector<Sheet> sheets;
    pugi::xml_node wb = workbook_->document_element();
    for (pugi::xml_node s : child(wb, "sheets").children()) {
        if (s.type() != pugi::node_element || localName(s.name()) != "sheet") continue;
        std::string rid;
        for (pugi::xml_attribute a : s.attributes())
            if (endsWith(a.name(), ":id")) rid = a.value();
        const auto target = worksheetTargets_.find(rid);
        if (target == worksheetTargets_.end()) continue;
        Sheet sh;
        sh.name = QString::fromUtf8(s.attribute("name").as_string()).toCaseFolded();
        sh.path = target->second;
        if (sh.path == sheetPath_) {
            sh.doc = sheet_;
            sh.dirty = true;
        } else {
            sh.owned = std::make_unique<pugi::xml_document>();
            if (!parse(*sh.owned, parts_[sh.path])) continue;
            sh.doc = sh.owned.get();
        }
        sh.cells = formulaCells(sh.doc->document_element());
        sheets.push_back(std::move(sh));
    }
    struct Name {
        QString name;
        xlsxformula::Dependencies deps;
        bool dirty = false;
    };
    std::vector<Name> names;
    for (pugi::xml_node dn : child(wb, "definedNames").children())
        if (dn.type() == pugi::node_element && localName(dn.name()) == "definedName")
            names.push_back({QString::fromUtf8(dn.attribute("name").as_string()).toCaseFolded(),
                             xlsxformula::DependenciesOf(dn.text().get())});
    std::vector<std::vector<xlsxformula::Dependencies>> deps(sheets.size());
    bool anyFormula = false;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        for (pugi::xml_node c : sheets[i].cells) {
            deps[i].push_back(xlsxformula::DependenciesOf(child(c, "f").text().get()));
            anyFormula = true;
        }
    if (!anyFormula) return;

    QSet<QString> dirtySheets, dirtyNames;
    for (const Sheet &sh : sheets)
        if (sh.dirty) dirtySheets.insert(sh.name);
    auto reads = [&](const xlsxformula::Dependencies &d) {
        return d.dynamic ||
               std::any_of(d.sheets.begin(), d.sheets.end(),
                           [&](const std::string &s) { return dirtySheets.contains(QString::fromUtf8(s.c_str()).toCaseFolded()); }) ||
               std::any_of(d.names.begin(), d.names.end(),
                           [&](const std::string &s) { return dirtyNames.contains(QString::fromUtf8(s.c_str()).toCaseFolded()); });
    };
    // Each pass marks at least one more sheet or name, or ends.
    for (bool more = true; more;) {
        more = false;
        for (Name &nm : names)
            if (!nm.dirty && reads(nm.deps)) {
                more = nm.dirty = true;
                dirtyNames.insert(nm.name);
            }
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (!sheets[i].dirty && std::any_of(deps[i].begin(), deps[i].end(), reads)) {
                more = sheets[i].dirty = true;
                dirtySheets.insert(sheets[i].name);
            }
    }
    for (Sheet &sh : sheets) {
        if (!sh.dirty) continue;
        bool changed = false;
        for (pugi::xml_node c : sh.cells) {
            if (pugi::xml_node v = child(c, "v")) {
                c.remove_child(v);
                changed = true;
            }
            // The type told what the cached result was.
            changed = c.remove_attribute("t") || changed;
        }
        if (changed && sh.owned) parts_[sh.path] = serialise(*sh.owned);
    }
    pugi::xml_node calc = calcPrOf(wb);
    if (!calc.attribute("fullCalcOnLoad")) calc.append_attribute("fullCalcOnLoad");
    calc.attribute("fullCalcOnLoad").set_value("1");
}

std::string XlsxPackage::SheetName() const
{
    if (!workbook_) return {};
    return child(child(workbook_->document_element(), "sheets"), "sheet").attribute("name").as_string();
}

int XlsxPackage::SetCellText(const std::string &ref, const std::string &text)
{
    if (!sheet_) return XLSX_ERR_FORMAT;
    int r = 0, c = 0;
    if (!parseRef(ref, r, c)) return XLSX_ERR_CELL_REF;
    pugi::xml_node sheetData = child(sheet_->document_element(), "sheetData");
    pugi::xml_node cell = findOrAddCell(sheetData, r, c);
    handOffSharedFormula(sheetData, cell);
    edited_ = true;
    while (pugi::xml_node k = cell.first_child()) cell.remove_child(k);
    cell.remove_attribute("t");
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node is = cell.append_child(qualified(sheetData, "is").c_str());
    pugi::xml_node t = is.append_child(qualified(sheetData, "t").c_str());
    const std::string utf8 = xmlText(text);
    if (!utf8.empty() && (std::isspace(static_cast<unsigned char>(utf8.front())) ||
                          std::isspace(static_cast<unsigned char>(utf8.back())) || utf8.find('\n') != std::string::npos))
        t.append_attribute("xml:space").set_value("preserve");
    t.text().set(utf8.c_str());
    return XLSX_OK;
}

std::string XlsxPackage::CellText(const std::string &ref) const
{
    if (!sheet_) return {};
    int r = 0, c = 0;
    if (!parseRef(ref, r, c)) return {};
    pugi::xml_node cell = findCell(child(sheet_->document_element(), "sheetData"), r, c);
    if (!cell) return {};
    const std::string_view type = cell.attribute("t").as_string();
    if (type == "inlineStr") return innerText(child(cell, "is"));
    if (type == "str") return child(cell, "v").text().get();
    if (type == "s" && !sharedStringsPath_.empty()) {
        pugi::xml_document sst;
        const auto it = parts_.find(sharedStringsPath_);
        if (it == parts_.end() || !parse(sst, it->second)) return {};
        int index = child(cell, "v").text().as_int(-1);
        for (pugi::xml_node si : sst.document_element().children()) {
            if (si.type() != pugi::node_element || localName(si.name()) != "si") continue;
            if (index-- == 0) return innerText(si);
        }
    }
    return {};
}

int XlsxPackage::SetRangeAlignLeft(const std::string &range)
{
    if (!sheet_ || !styles_) return XLSX_ERR_FORMAT;
    int r1, c1, r2, c2;
    if (!parseRange(range, r1, c1, r2, c2)) return XLSX_ERR_CELL_REF;
    if (static_cast<long long>(r2 - r1 + 1) * (c2 - c1 + 1) > kMaxRangeCells) return XLSX_ERR_CELL_REF;
    pugi::xml_node cellXfs = child(styles_->document_element(), "cellXfs");
    std::vector<pugi::xml_node> xfs;
    for (pugi::xml_node xf : cellXfs.children())
        if (xf.type() == pugi::node_element && localName(xf.name()) == "xf") xfs.push_back(xf);
    if (xfs.empty()) return XLSX_ERR_FORMAT;
    std::map<int, int> &aligned = leftAligned_;
    auto leftOf = [&](int s) {
        if (s < 0 || static_cast<std::size_t>(s) >= xfs.size()) s = 0;
        const auto it = aligned.find(s);
        if (it != aligned.end()) return it->second;
        pugi::xml_node copy = cellXfs.append_copy(xfs[static_cast<std::size_t>(s)]);
        pugi::xml_node al = child(copy, "alignment");
        if (!al) al = copy.prepend_child(qualified(copy, "alignment").c_str());
        if (!al.attribute("horizontal")) al.append_attribute("horizontal");
        al.attribute("horizontal").set_value("left");
        if (!copy.attribute("applyAlignment")) copy.append_attribute("applyAlignment");
        copy.attribute("applyAlignment").set_value("1");
        xfs.push_back(copy);
        const int index = static_cast<int>(xfs.size() - 1);
        aligned[s] = index;
        aligned[index] = index;
        return index;
    };
    pugi::xml_node sheetData = child(sheet_->document_element(), "sheetData");
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            pugi::xml_node cell = findOrAddCell(sheetData, r, c);
            const int s = leftOf(cell.attribute("s").as_int(0));
            if (!cell.attribute("s")) cell.append_attribute("s");
            cell.attribute("s").set_value(s);
        }
    if (!cellXfs.attribute("count")) cellXfs.append_attribute("count");
    cellXfs.attribute("count").set_value(static_cast<unsigned>(xfs.size()));
    return XLSX_OK;
}

int XlsxPackage::SetRangeColumnWidth(const std::string &range, double width)
{
    if (!sheet_) return XLSX_ERR_FORMAT;
    int r1, c1, r2, c2;
    if (!parseRange(range, r1, c1, r2, c2)) return XLSX_ERR_CELL_REF;
    if (!(width >= 0 && width <= 255)) return XLSX_ERR_CELL_REF;
    pugi::xml_node ws = sheet_->document_element();
    pugi::xml_node cols = child(ws, "cols");
    if (!cols) cols = ws.insert_child_before(qualified(ws, "cols").c_str(), child(ws, "sheetData"));
    // Cut the columns out of any <col> that covers them, then add one for the range.
    for (pugi::xml_node col = cols.first_child(); col;) {
        pugi::xml_node next = col.next_sibling();
        const int lo = col.attribute("min").as_int(), hi = col.attribute("max").as_int();
        if (hi >= c1 && lo <= c2) {
            if (lo < c1) {
                pugi::xml_node left = cols.insert_copy_before(col, col);
                left.attribute("max").set_value(c1 - 1);
            }
            if (hi > c2) {
                pugi::xml_node right = cols.insert_copy_after(col, col);
                right.attribute("min").set_value(c2 + 1);
                next = right.next_sibling();
            }
            cols.remove_child(col);
        }
        col = next;
    }
    pugi::xml_node before;
    for (pugi::xml_node col : cols.children())
        if (col.attribute("min").as_int() > c2) {
            before = col;
            break;
        }
    const std::string name = qualified(cols, "col");
    pugi::xml_node col = before ? cols.insert_child_before(name.c_str(), before) : cols.append_child(name.c_str());
    col.append_attribute("min").set_value(c1);
    col.append_attribute("max").set_value(c2);
    col.append_attribute("width").set_value(width);
    col.append_attribute("customWidth").set_value("1");
    return XLSX_OK;
}

std::string XlsxPackage::CellAlignment(const std::string &ref) const
{
    if (!sheet_ || !styles_) return {};
    int r = 0, c = 0;
    if (!parseRef(ref, r, c)) return {};
    pugi::xml_node cell = findCell(child(sheet_->document_element(), "sheetData"), r, c);
    if (!cell) return {};
    int s = cell.attribute("s").as_int(0);
    for (pugi::xml_node xf : child(styles_->document_element(), "cellXfs").children()) {
        if (xf.type() != pugi::node_element || localName(xf.name()) != "xf") continue;
        if (s-- == 0) return child(xf, "alignment").attribute("horizontal").as_string();
    }
    return {};
}

double XlsxPackage::ColumnWidth(int column) const
{
    if (!sheet_) return 0;
    for (pugi::xml_node col : child(sheet_->document_element(), "cols").children())
        if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int())
            return col.attribute("width").as_double();
    return 0;
}

int XlsxPackage::flush()
{
    if (!workbook_ || !sheet_ || !styles_) return XLSX_ERR_FORMAT;
    if (edited_) markForRecalculation();
    parts_[workbookPath_] = serialise(*workbook_);
    parts_[sheetPath_] = serialise(*sheet_);
    parts_[stylesPath_] = serialise(*styles_);
    return XLSX_OK;
}

int XlsxPackage::Save(const std::string &path)
{
    const int status = flush();
    if (status != XLSX_OK) return status;
    lastError_.clear();
    std::string bytes;
    if (!writeZip(parts_, bytes)) return XLSX_ERR_WRITE;
    return platform::WriteFileAtomically(path, bytes, &lastError_, platform::Durability::Written) ? XLSX_OK : XLSX_ERR_WRITE;
}
