#pragma once
// A table: a frame whose content is a sequence of cells, each starting with
// a frame-start marker that carries the cell's spans. The grid mapping
// (row, column) to cells is rebuilt lazily after markers come or go.

#include "window/text/kuvtextobject.h"

namespace Zarvik {

class CkuvTextTablePrivate;
class CkuvTextTable;

class KUV_EXPORT CkuvTextTableCell {
public:
    CkuvTextTableCell() = default;
    CkuvTextTableCell(const CkuvTextTable *t, int f) : table(t), fragment(f) {}

    bool isValid() const { return table != nullptr; }
    int row() const;
    int column() const;
    int rowSpan() const;
    int columnSpan() const;
    CkuvTextCharFormat format() const;
    void setFormat(const CkuvTextCharFormat &format);
    int firstPosition() const;
    int lastPosition() const;
    CkuvTextCursor firstCursorPosition() const;
    CkuvTextCursor lastCursorPosition() const;
    CkuvTextFrame::iterator begin() const;
    CkuvTextFrame::iterator end() const;
    int tableCellFormatIndex() const;

    bool operator==(const CkuvTextTableCell &o) const { return table == o.table && fragment == o.fragment; }
    bool operator!=(const CkuvTextTableCell &o) const { return !(*this == o); }

private:
    friend class CkuvTextTable;
    const CkuvTextTable *table = nullptr;
    int fragment = 0;
};

class KUV_EXPORT CkuvTextTable : public CkuvTextFrame {
public:
    KUV_DECLARE_PRIVATE(CkuvTextTable)
    explicit CkuvTextTable(CkuvTextDocument *doc);
    ~CkuvTextTable() override;

    void resize(int rows, int columns);
    void insertRows(int pos, int num);
    void insertColumns(int pos, int num);
    void appendRows(int count) { insertRows(rows(), count); }
    void appendColumns(int count) { insertColumns(columns(), count); }
    void removeRows(int pos, int num);
    void removeColumns(int pos, int num);
    void mergeCells(int row, int column, int numRows, int numCols);
    void mergeCells(const CkuvTextCursor &cursor);
    void splitCell(int row, int column, int numRows, int numCols);

    int rows() const;
    int columns() const;
    CkuvTextTableCell cellAt(int row, int column) const;
    CkuvTextTableCell cellAt(int position) const;
    CkuvTextTableCell cellAt(const CkuvTextCursor &c) const;
    CkuvTextCursor rowStart(const CkuvTextCursor &c) const;
    CkuvTextCursor rowEnd(const CkuvTextCursor &c) const;

    void setFormat(const CkuvTextTableFormat &format);
    CkuvTextTableFormat format() const { return CkuvTextObject::format().toTableFormat(); }

    // The grid is sound: every listed cell in one rectangle, no slot twice.
    std::string checkGrid() const;
};

} // namespace Zarvik
