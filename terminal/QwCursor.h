#pragma once

// The two sides of a pair of read-out cursors: a cursor source is a curve that carries cursor marks at X
// positions and can tell the value under each; a cursor (the read-out window, CursorWnd.h) shows the X
// and Y values of its cursors A and B and their differences. A read-out links itself to a source with
// SetSourceA/SetSourceB and hands it position, parameter and shown flag; the source reports values back
// through SetValueA/SetValueB (or InvalidateA/InvalidateB) while it draws. Either side detaches: the
// read-out with DetachSourceA/DetachSourceB, the source by telling its cursors so. Both sides forget the
// other when they go, so neither keeps a pointer to a deleted peer. User-interface thread only; texts are
// UTF-8.

class IQwCursor;

class IQwCursorSource {
public:
    virtual ~IQwCursorSource() = default;
    virtual void AttachCursorA(IQwCursor* cursor) = 0;
    virtual void AttachCursorB(IQwCursor* cursor) = 0;
    // The cursor's X position in the units of the source's X axis.
    virtual void SetCursorXA(double position) = 0;
    virtual void SetCursorXB(double position) = 0;
    // Forgets the cursor; true only when it is non-null and the one attached.
    virtual bool DetachCursorA(IQwCursor* cursor) = 0;
    virtual bool DetachCursorB(IQwCursor* cursor) = 0;
    // What the parameter means is the source's (the spectrum traces take it as the value mode).
    virtual void SetCursorParam(int param) = 0;
    virtual void ShowCursors(bool on) = 0;
    // The sample under the cursor; false when there is none (value then untouched).
    virtual bool GetCursorValueA(double* value) = 0;
    virtual bool GetCursorValueB(double* value) = 0;
};

class IQwCursor {
public:
    virtual ~IQwCursor() = default;
    // Detaches the previous source, links the new one (null: none) and hands it position, parameter and
    // shown flag; the value becomes 0 and invalid until the source reports one.
    virtual void SetSourceA(IQwCursorSource* source) = 0;
    virtual void SetSourceB(IQwCursorSource* source) = 0;
    // The Y value under the cursor, marked valid.
    virtual void SetValueA(double value) = 0;
    virtual void SetValueB(double value) = 0;
    virtual void InvalidateA() = 0;
    virtual void InvalidateB() = 0;
    // The X position, passed on to the source.
    virtual void SetPositionA(double position) = 0;
    virtual void SetPositionB(double position) = 0;
    // Unit texts of at most 99 bytes (cut on a character boundary).
    virtual void SetXUnitA(const char* unit) = 0;
    virtual void SetXUnitB(const char* unit) = 0;
    virtual void SetYUnitA(const char* unit) = 0;
    virtual void SetYUnitB(const char* unit) = 0;
    // False for null or a source other than the linked one; otherwise both sides forget each other and the
    // value becomes invalid.
    virtual bool DetachSourceA(IQwCursorSource* source) = 0;
    virtual bool DetachSourceB(IQwCursorSource* source) = 0;
    virtual IQwCursorSource* GetSourceA() const = 0;
    virtual IQwCursorSource* GetSourceB() const = 0;
    // Stored and passed to both sources.
    virtual void SetCursorParam(int param) = 0;
    virtual void SetCursorsVisible(int visible) = 0;
    // The X position (milliseconds) that stands for the present moment in the date lines, and a second
    // reference kept for the owner.
    virtual void SetTimeReference(double reference, double second) = 0;
};

// The cursor side that every curve shares: the linked read-outs, their X positions, the parameter and the
// shown flag. A curve that can look a value up overrides GetCursorValueA/B; this one only says whether a
// read-out is linked. Going away, it tells its read-outs, which forget it.
class CQwCursorLinks : public IQwCursorSource {
public:
    CQwCursorLinks() = default;
    ~CQwCursorLinks() override { DetachCursors(); }
    CQwCursorLinks(const CQwCursorLinks&) = delete;
    CQwCursorLinks& operator=(const CQwCursorLinks&) = delete;

    void AttachCursorA(IQwCursor* cursor) override { m_cursorA = cursor; }
    void AttachCursorB(IQwCursor* cursor) override { m_cursorB = cursor; }
    void SetCursorXA(double position) override { m_cursorAPos = position; }
    void SetCursorXB(double position) override { m_cursorBPos = position; }
    bool DetachCursorA(IQwCursor* cursor) override { return forget(m_cursorA, cursor); }
    bool DetachCursorB(IQwCursor* cursor) override { return forget(m_cursorB, cursor); }
    void SetCursorParam(int param) override { m_cursorParam = param; }
    void ShowCursors(bool on) override { m_cursorsShown = on; }
    bool GetCursorValueA(double*) override { return m_cursorA != nullptr; }
    bool GetCursorValueB(double*) override { return m_cursorB != nullptr; }

    // Tells cursor A and cursor B that this source goes (each then detaches itself from it).
    void DetachCursors()
    {
        if (m_cursorA)
            m_cursorA->DetachSourceA(this);
        if (m_cursorB)
            m_cursorB->DetachSourceB(this);
    }

    IQwCursor* CursorA() const { return m_cursorA; }
    IQwCursor* CursorB() const { return m_cursorB; }
    double CursorXA() const { return m_cursorAPos; }
    double CursorXB() const { return m_cursorBPos; }
    int CursorParam() const { return m_cursorParam; }
    bool CursorsShown() const { return m_cursorsShown; }

protected:
    IQwCursor* m_cursorA = nullptr;
    IQwCursor* m_cursorB = nullptr;
    double m_cursorAPos = 0;
    double m_cursorBPos = 0;
    int m_cursorParam = 0;
    bool m_cursorsShown = false;

private:
    static bool forget(IQwCursor*& held, IQwCursor* cursor)
    {
        if (!cursor || cursor != held)
            return false;
        held = nullptr;
        return true;
    }
};
