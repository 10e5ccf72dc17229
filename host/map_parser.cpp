// The brush-editor text format: entity blocks of "key" "value" pairs and
// brushes of three-point faces. Everything the parser refuses carries the
// file and line so a map author can find it.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "world_internal.h"

namespace host {
namespace mapfile {
namespace {

// Turns map text into raw entities and, as a separate step, turns a brush's planes into corner
// points and bounds. The lexer cuts the text into tokens and counts lines; the parser descends
// from entity to brush to face, computing each plane from its three points as it reads them. The
// first error stops the descent, and a failed parse hands back no entities. The geometry step
// works on the planes alone and relies on their normals pointing out of the brush.
enum class Tok { End, Punct, Word, Quoted };

// Quoted text is held without its quotes, and the kind alone tells "{" in quotes from a real
// brace. The line is the one the token starts on.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    int line = 0;
};

bool IsPunct(char c) { return c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A forward reader whose whole state is a position and a line number, which is what lets Peek undo
// a read by restoring the two.
class Lexer {
public:
    explicit Lexer(const std::string& text) : text_(text) {}

    // rawWord: read a bare word up to white space even when it holds braces
    // (texture names such as "{grate").
    bool Next(Token& tok, std::string& reason, bool rawWord = false) {
        // Blanks go first so that the token gets its own line number, not that of the token before
        // it.
        SkipSpace();
        tok.line = line_;
        tok.text.clear();
        if (pos_ >= text_.size()) {
            tok.kind = Tok::End;
            return true;
        }
        const char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            while (pos_ < text_.size() && text_[pos_] != '"') {
                // Quoted text may not cross a line end. A forgotten quote is thus reported on its
                // own line instead of swallowing the text up to the next quote. A "//" inside
                // quotes is kept, since comments are skipped only between tokens.
                if (text_[pos_] == '\n') {
                    reason = "unterminated quoted text";
                    return false;
                }
                tok.text += text_[pos_++];
            }
            if (pos_ >= text_.size()) {
                reason = "unterminated quoted text";
                return false;
            }
            ++pos_;
            tok.kind = Tok::Quoted;
            return true;
        }
        if (!rawWord && IsPunct(c)) {
            tok.kind = Tok::Punct;
            tok.text = c;
            ++pos_;
            return true;
        }
        // The first character here is no blank, no quote and, outside raw mode, no bracket, so a
        // word holds at least one character and the reader moves on. Stopping at brackets lets
        // "(0" split into "(" and "0".
        while (pos_ < text_.size() && !IsSpace(text_[pos_]) && (rawWord || !IsPunct(text_[pos_])) &&
               text_[pos_] != '"') {
            tok.text += text_[pos_++];
        }
        tok.kind = Tok::Word;
        return true;
    }

    // Reads in normal mode, so a name such as "{grate" would show as a brace here. Position and
    // line are put back after a failure too.
    bool Peek(Token& tok, std::string& reason) {
        const std::size_t pos = pos_;
        const int line = line_;
        const bool ok = Next(tok, reason);
        pos_ = pos;
        line_ = line;
        return ok;
    }

    int Line() const { return line_; }

private:
    void SkipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (IsSpace(c)) {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    // A reference, not a copy: the text must outlive the lexer.
    const std::string& text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

std::string Quote(const Token& tok) {
    if (tok.kind == Tok::End) return "end of file";
    return "\"" + tok.text + "\"";
}

// The whole word must be a number: "12x" leaves an unread tail and is refused. strtod also accepts
// "nan" and "inf" and turns 1e999 into infinity; the finite test keeps these out of the plane
// arithmetic.
bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// Double precision for the plane and corner arithmetic; results are narrowed to float only when
// they are stored.
struct Dvec {
    double x, y, z;
};

Dvec Sub(const Dvec& a, const Dvec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Dvec Cross(const Dvec& a, const Dvec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Dvec& a, const Dvec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(const Dvec& a) { return std::sqrt(Dot(a, a)); }

// Exact axis normals stay exact: rounding noise would show in every
// plane_normal a trace reports.
double Snap(double v) {
    // This also turns -0.0 into plain 0.0.
    if (std::fabs(v) < 1e-12) return 0.0;
    if (std::fabs(v - 1.0) < 1e-12) return 1.0;
    if (std::fabs(v + 1.0) < 1e-12) return -1.0;
    return v;
}

// The error text spells out 128, so change both together. With the six far planes added later, a
// full brush has 134 planes and 392084 triples to try.
constexpr std::size_t kMaxFaces = 128;

// One method for each level of the format. They return false once something is refused, and
// callers pass that straight up, so nothing is read after an error.
class Parser {
public:
    Parser(const std::string& text, const std::string& fileName) : lex_(text), file_(fileName) {}

    // Entities finished before an error stay in out; Parse clears them. Text without any entity is
    // accepted and adds nothing.
    bool Run(std::vector<RawEntity>& out, std::string& error) {
        for (;;) {
            Token tok;
            if (!Get(tok)) break;
            if (tok.kind == Tok::End) return true;
            if (tok.kind == Tok::Punct && tok.text == "{") {
                RawEntity ent;
                ent.line = tok.line;
                if (!Entity(ent)) break;
                out.push_back(std::move(ent));
                continue;
            }
            Fail(tok.line, "unexpected " + Quote(tok) + " outside an entity");
            break;
        }
        error = error_;
        return false;
    }

private:
    bool Get(Token& tok, bool rawWord = false) {
        std::string reason;
        if (lex_.Next(tok, reason, rawWord)) return true;
        return Fail(lex_.Line(), reason);
    }

    // Returns false so that a caller can report and leave in one statement. Only the first message
    // is kept, in the form "name:12: reason".
    bool Fail(int line, const std::string& reason) {
        if (error_.empty()) error_ = file_ + ":" + std::to_string(line) + ": " + reason;
        return false;
    }

    bool Entity(RawEntity& ent) {
        for (;;) {
            Token tok;
            if (!Get(tok)) return false;
            // Reported at the opening brace, since the end of the file would tell the author
            // nothing about which block was left open.
            if (tok.kind == Tok::End) return Fail(ent.line, "unclosed '{' (missing '}')");
            if (tok.kind == Tok::Punct && tok.text == "}") return true;
            if (tok.kind == Tok::Punct && tok.text == "{") {
                RawBrush brush;
                brush.line = tok.line;
                if (!BrushBlock(brush)) return false;
                ent.brushes.push_back(std::move(brush));
                continue;
            }
            if (tok.kind == Tok::Quoted) {
                Token value;
                if (!Get(value)) return false;
                if (value.kind != Tok::Quoted)
                    return Fail(value.line, "expected a quoted value for \"" + tok.text + "\", found " + Quote(value));
                // Pairs are kept in file order, repeated keys included.
                ent.keys.push_back({tok.text, value.text});
                continue;
            }
            return Fail(tok.line, "unexpected " + Quote(tok) + " in an entity");
        }
    }

    bool BrushBlock(RawBrush& brush) {
        for (;;) {
            Token tok;
            if (!Get(tok)) return false;
            if (tok.kind == Tok::End) return Fail(brush.line, "unclosed '{' (missing '}')");
            if (tok.kind == Tok::Punct && tok.text == "}") return true;
            if (tok.kind == Tok::Punct && tok.text == "(") {
                // Corner finding is quartic in the face count; real brushes have a handful.
                if (brush.planes.size() >= kMaxFaces) return Fail(tok.line, "a brush has more than 128 faces");
                Plane plane;
                if (!Face(tok.line, plane)) return false;
                brush.planes.push_back(std::move(plane));
                continue;
            }
            return Fail(tok.line, "unexpected " + Quote(tok) + " in a brush");
        }
    }

    bool Expect(const char* punct) {
        Token tok;
        if (!Get(tok)) return false;
        if (tok.kind == Tok::Punct && tok.text == punct) return true;
        return Fail(tok.line, std::string("expected '") + punct + "', found " + Quote(tok));
    }

    bool Number(double& value) {
        Token tok;
        if (!Get(tok)) return false;
        if (tok.kind == Tok::Word && ParseNumber(tok.text, value)) return true;
        return Fail(tok.line, "bad number " + Quote(tok));
    }

    // opened tells that the caller has already consumed the "(", as happens with a face's first
    // point.
    bool Point(Dvec& p, bool opened) {
        if (!opened && !Expect("(")) return false;
        if (!Number(p.x) || !Number(p.y) || !Number(p.z)) return false;
        return Expect(")");
    }

    // The face's first "(" is already read.
    bool Face(int line, Plane& plane) {
        Dvec p[3];
        if (!Point(p[0], true) || !Point(p[1], false) || !Point(p[2], false)) return false;
        Token tex;
        // Raw mode applies to this one token, so brackets belong to the name and a blank must
        // separate it from a following "[".
        if (!Get(tex, true)) return false;
        if (tex.kind != Tok::Word && tex.kind != Tok::Quoted) return Fail(tex.line, "expected a texture name");
        // Only a quoted name can be empty, as a bare word has at least one character.
        if (tex.text.empty()) return Fail(tex.line, "empty texture name");
        if (!Alignment()) return false;

        // Clockwise points seen from outside give an outward normal. For 0 0 64, 0 64 64 and 64 0
        // 64 the product is (64, 0, 0) x (0, 64, 0) = (0, 0, 4096), which becomes the normal 0 0 1
        // with dist 64.
        const Dvec n = Cross(Sub(p[2], p[0]), Sub(p[1], p[0]));
        const double scale = Len(Sub(p[2], p[0])) * Len(Sub(p[1], p[0]));
        const double len = Len(n);
        // len / scale is the sine of the angle between the two edges, so the limit does not depend
        // on the size of the face. The zero test catches a point that coincides with the first
        // one.
        if (scale == 0.0 || len <= 1e-6 * scale) return Fail(line, "the three points of a plane are collinear");
        const Dvec unit{Snap(n.x / len), Snap(n.y / len), Snap(n.z / len)};
        plane.normal = Vector(static_cast<float>(unit.x), static_cast<float>(unit.y), static_cast<float>(unit.z));
        // Taken from the double normal, before rounding to float. A point p is inside when normal
        // . p <= dist.
        plane.dist = static_cast<float>(Dot(unit, p[0]));
        plane.texture = tex.text;
        return true;
    }

    // "xoff yoff rot xscale yscale" or "[ ux uy uz uoff ] [ vx vy vz voff ] rot
    // xscale yscale"; read and dropped. Some editors append further numbers.
    bool Alignment() {
        Token tok;
        std::string reason;
        if (!lex_.Peek(tok, reason)) return Fail(lex_.Line(), reason);
        double v;
        int plain = 5;
        if (tok.kind == Tok::Punct && tok.text == "[") {
            for (int axis = 0; axis < 2; ++axis) {
                if (!Expect("[")) return false;
                for (int i = 0; i < 4; ++i)
                    if (!Number(v)) return false;
                if (!Expect("]")) return false;
            }
            // The bracketed form has its offsets inside the brackets, which leaves rotation and
            // two scales.
            plain = 3;
        }
        for (int i = 0; i < plain; ++i)
            if (!Number(v)) return false;
        // Takes further numbers until something that is not a bare word, normally the next "(" or
        // the closing "}". A bare word that is no number is an error.
        for (;;) {
            if (!lex_.Peek(tok, reason)) return Fail(lex_.Line(), reason);
            if (tok.kind != Tok::Word) return true;
            if (!Number(v)) return false;
        }
    }

    Lexer lex_;
    std::string file_;
    std::string error_;
};

}  // namespace

// out is replaced, not extended, and is empty after a failure. error is written only on failure.
bool Parse(const std::string& text, const std::string& fileName, std::vector<RawEntity>& out, std::string& error) {
    out.clear();
    Parser parser(text, fileName);
    if (parser.Run(out, error)) return true;
    out.clear();
    return false;
}

// Returns false for a brush that is open, empty or flat, and then leaves its vertices and bounds
// untouched. On success the vertices are the distinct corners, in no useful order for drawing
// faces.
bool BuildBrushGeometry(Brush& brush) {
    // Corners: every triple of planes that meets at a point inside all the
    // others. A far box closes the brush so an open one shows as a corner
    // out there.
    constexpr double kFar = 65536.0;
    constexpr double kTol = 0.01;
    struct P {
        Dvec n;
        double d;
    };
    std::vector<P> planes;
    for (const Plane& pl : brush.planes) planes.push_back({{pl.normal.x, pl.normal.y, pl.normal.z}, pl.dist});
    // The count before the six far planes are added; the face count and flatness tests below must
    // look at the brush's own planes only.
    const std::size_t real = planes.size();
    const Dvec axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Dvec& a : axes) {
        planes.push_back({a, kFar});
        planes.push_back({{-a.x, -a.y, -a.z}, kFar});
    }

    std::vector<Dvec> corners;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        for (std::size_t j = i + 1; j < planes.size(); ++j) {
            for (std::size_t k = j + 1; k < planes.size(); ++k) {
                const Dvec jk = Cross(planes[j].n, planes[k].n);
                const double det = Dot(planes[i].n, jk);
                // No single meeting point: two of the planes are parallel, or all three run along
                // a common direction. The normals have unit length, so one cutoff suits all
                // triples.
                if (std::fabs(det) < 1e-9) continue;
                const Dvec ki = Cross(planes[k].n, planes[i].n);
                const Dvec ij = Cross(planes[i].n, planes[j].n);
                // Cramer's rule for three planes. With x = 64, y = 32 and z = 16 as the planes,
                // the cross products are the axes, det is 1 and the corner is 64 32 16.
                const Dvec p{(planes[i].d * jk.x + planes[j].d * ki.x + planes[k].d * ij.x) / det,
                             (planes[i].d * jk.y + planes[j].d * ki.y + planes[k].d * ij.y) / det,
                             (planes[i].d * jk.z + planes[j].d * ki.z + planes[k].d * ij.z) / det};
                bool inside = true;
                for (const P& q : planes) {
                    // A positive distance is outside. The tolerance keeps rounding from rejecting
                    // a corner that lies on the very planes it was computed from.
                    if (Dot(q.n, p) - q.d > kTol) {
                        inside = false;
                        break;
                    }
                }
                if (!inside) continue;
                bool seen = false;
                // Where more than three planes meet, several triples give the same corner: the tip
                // of a four-sided pyramid turns up four times.
                for (const Dvec& c : corners) {
                    if (std::fabs(c.x - p.x) < kTol && std::fabs(c.y - p.y) < kTol && std::fabs(c.z - p.z) < kTol) {
                        seen = true;
                        break;
                    }
                }
                if (!seen) corners.push_back(p);
            }
        }
    }
    // No solid has fewer than four faces or four corners. Planes that contradict each other leave
    // no corner at all and end here as well.
    if (real < 4 || corners.size() < 4) return false;
    for (const Dvec& c : corners) {
        // A corner on the far box means the brush's own planes do not close it. The margin of 1
        // allows for rounding, so a closed brush reaching that far is refused too.
        if (std::fabs(c.x) >= kFar - 1.0 || std::fabs(c.y) >= kFar - 1.0 || std::fabs(c.z) >= kFar - 1.0) return false;
    }
    // A flat brush: every corner lies on one of its planes.
    for (std::size_t i = 0; i < real; ++i) {
        bool flat = true;
        for (const Dvec& c : corners) {
            // One corner more than 0.01 behind the plane proves thickness as seen from that plane.
            if (Dot(planes[i].n, c) - planes[i].d < -kTol) {
                flat = false;
                break;
            }
        }
        if (flat) return false;
    }

    // The brush is changed only from here on, after the last refusal.
    brush.vertices.clear();
    for (const Dvec& c : corners) {
        // Corners of integer maps are integers; keep them so.
        const double r[3] = {c.x, c.y, c.z};
        float f[3];
        for (int a = 0; a < 3; ++a) {
            const double rounded = std::round(r[a]);
            // A corner computed as 127.9999999 becomes 128, while 33.3333 is more than 1e-6 from
            // an integer and stays.
            f[a] = static_cast<float>(std::fabs(r[a] - rounded) < 1e-6 ? rounded : r[a]);
        }
        brush.vertices.emplace_back(f[0], f[1], f[2]);
    }
    // There are at least four vertices by now, so the first exists. Starting from it, and not from
    // zero, keeps the bounds tight for a brush far from the origin.
    brush.mins = brush.maxs = brush.vertices[0];
    for (const Vector& v : brush.vertices) {
        for (int a = 0; a < 3; ++a) {
            if (v[a] < brush.mins[a]) brush.mins[a] = v[a];
            if (v[a] > brush.maxs[a]) brush.maxs[a] = v[a];
        }
    }
    return true;
}

}  // namespace mapfile
}  // namespace host
