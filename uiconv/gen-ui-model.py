#!/usr/bin/env python3
"""Writes kuvui.h and kuvui.cpp, the form-model classes, from the table below.

Usage: gen-ui-model.py OUTDIR (writes OUTDIR/kuvui.h and OUTDIR/kuvui.cpp; both are committed).

Member kinds, in write order per class:
  A(xml, Suffix, type)            attribute: text, int or double, with a presence flag
  V(xml, Suffix, type, flag)      valued child: text, int or bool; flag adds hasElementX
  O(xml, Suffix, Class, flag, take) single owned child
  L(xml, Suffix, Class)           list of owned children
  S(xml, Suffix)                  list of the texts of a repeated child
  C(xml, Suffix, Class-or-type)   one alternative of a choice; the kind number is its position
"""
import os
import sys

def A(xml, suf, typ='text'): return dict(k='attr', xml=xml, suf=suf, typ=typ)
def V(xml, suf, typ='text', flag=False): return dict(k='val', xml=xml, suf=suf, typ=typ, flag=flag)
def O(xml, suf, cls=None, flag=False, take=False):
    return dict(k='one', xml=xml, suf=suf, cls=cls or suf, flag=flag, take=take)
def L(xml, suf, cls=None): return dict(k='list', xml=xml, suf=suf, cls=cls or suf)
def S(xml, suf): return dict(k='slist', xml=xml, suf=suf)
def C(xml, suf, cls=None, take=False):
    return dict(k='choice', xml=xml, suf=suf, cls=cls or suf, take=take)

SCALARS = ('text', 'int', 'float', 'double', 'bool')

def ints(*pairs): return [V(x, s, 'int') for x, s in pairs]

CLASSES = [
    ('UI', 'ui', [A('version', 'Version'), A('stdsetdef', 'StdSetDef', 'int'),
                  V('author', 'Author'), V('comment', 'Comment'), V('exportmacro', 'ExportMacro'),
                  V('class', 'Class'), O('widget', 'Widget'), O('layoutdefault', 'LayoutDefault'),
                  O('layoutfunction', 'LayoutFunction'), V('pixmapfunction', 'PixmapFunction'),
                  O('customwidgets', 'CustomWidgets'), O('tabstops', 'TabStops'), O('images', 'Images'),
                  O('includes', 'Includes'), O('resources', 'Resources'), O('connections', 'Connections')]),
    ('Widget', 'widget', [A('class', 'Class'), A('name', 'Name'), S('class', 'Class'),
                          L('property', 'Property'), L('attribute', 'Attribute', 'Property'),
                          L('row', 'Row'), L('column', 'Column'), L('item', 'Item'), L('layout', 'Layout'),
                          L('widget', 'Widget'), L('action', 'Action'), L('actiongroup', 'ActionGroup'),
                          L('addaction', 'AddAction', 'ActionRef'), S('zorder', 'ZOrder')]),
    ('Layout', 'layout', [A('class', 'Class'), A('name', 'Name'), A('stretch', 'Stretch'),
                          A('rowstretch', 'RowStretch'), A('columnstretch', 'ColumnStretch'),
                          A('rowminimumheight', 'RowMinimumHeight'),
                          A('columnminimumwidth', 'ColumnMinimumWidth'),
                          L('property', 'Property'), L('attribute', 'Attribute', 'Property'),
                          L('item', 'Item', 'LayoutItem')]),
    ('LayoutItem', 'layoutitem', [A('row', 'Row', 'int'), A('column', 'Column', 'int'),
                                  A('rowspan', 'RowSpan', 'int'), A('colspan', 'ColSpan', 'int'),
                                  C('widget', 'Widget'), C('layout', 'Layout'), C('spacer', 'Spacer')]),
    ('Spacer', 'spacer', [A('name', 'Name'), L('property', 'Property')]),
    ('LayoutDefault', 'layoutdefault', [A('spacing', 'Spacing', 'int'), A('margin', 'Margin', 'int')]),
    ('LayoutFunction', 'layoutfunction', [A('spacing', 'Spacing'), A('margin', 'Margin')]),
    ('Item', 'item', [L('property', 'Property'), L('item', 'Item')]),
    ('Row', 'row', [L('property', 'Property')]),
    ('Column', 'column', [L('property', 'Property')]),

    ('Action', 'action', [A('name', 'Name'), A('menu', 'Menu'), L('property', 'Property'),
                          L('attribute', 'Attribute', 'Property')]),
    ('ActionGroup', 'actiongroup', [A('name', 'Name'), L('action', 'Action'), L('actiongroup', 'ActionGroup'),
                                    L('property', 'Property'), L('attribute', 'Attribute', 'Property')]),
    ('ActionRef', 'actionref', [A('name', 'Name')]),

    ('CustomWidgets', 'customwidgets', [L('customwidget', 'CustomWidget')]),
    ('CustomWidget', 'customwidget', [V('class', 'Class'), V('extends', 'Extends'), O('header', 'Header'),
                                      O('sizehint', 'SizeHint', 'Size'), V('container', 'Container', 'int'),
                                      O('sizepolicy', 'SizePolicy', 'SizePolicyData'), V('pixmap', 'Pixmap'),
                                      O('properties', 'Properties')]),
    ('Header', 'header', [A('location', 'Location')]),
    ('Properties', 'properties', [L('property', 'Property', 'PropertyData')]),
    ('PropertyData', 'propertydata', [A('type', 'Type')]),
    ('SizePolicyData', 'sizepolicydata', ints(('hordata', 'HorData'), ('verdata', 'VerData'))),
    ('TabStops', 'tabstops', [S('tabstop', 'TabStop')]),

    ('Connections', 'connections', [L('connection', 'Connection')]),
    ('Connection', 'connection', [V('sender', 'Sender'), V('signal', 'Signal'), V('receiver', 'Receiver'),
                                  V('slot', 'Slot'), O('hints', 'Hints', 'ConnectionHints')]),
    ('ConnectionHints', 'connectionhints', [L('hint', 'Hint', 'ConnectionHint')]),
    ('ConnectionHint', 'connectionhint', [A('type', 'Type')] + ints(('x', 'X'), ('y', 'Y'))),

    ('Property', 'property', [A('name', 'Name'), A('stdset', 'StdSet', 'int'),
                              C('bool', 'Bool', 'text'), C('color', 'Color'), C('cstring', 'Cstring', 'text'),
                              C('cursor', 'Cursor', 'int'), C('cursorshape', 'CursorShape', 'text'),
                              C('enum', 'Enum', 'text'), C('font', 'Font'),
                              C('iconset', 'IconSet', 'ResourceIcon'), C('pixmap', 'Pixmap', 'ResourcePixmap'),
                              C('palette', 'Palette'), C('point', 'Point'), C('rect', 'Rect'),
                              C('set', 'Set', 'text'), C('sizepolicy', 'SizePolicy'), C('size', 'Size'),
                              C('string', 'String'), C('stringlist', 'StringList'), C('number', 'Number', 'int'),
                              C('float', 'Float', 'float'), C('double', 'Double', 'double'), C('date', 'Date'),
                              C('time', 'Time'), C('datetime', 'DateTime')]),

    ('Color', 'color', [A('alpha', 'Alpha', 'int')] + ints(('red', 'Red'), ('green', 'Green'), ('blue', 'Blue'))),
    ('ColorRole', 'colorrole', [A('role', 'Role'), O('brush', 'Brush', take=True)]),
    ('ColorGroup', 'colorgroup', [L('colorrole', 'ColorRole'), L('color', 'Color')]),
    ('Palette', 'palette', [O('active', 'Active', 'ColorGroup'), O('inactive', 'Inactive', 'ColorGroup'),
                            O('disabled', 'Disabled', 'ColorGroup')]),
    ('Brush', 'brush', [A('brushstyle', 'BrushStyle'), C('color', 'Color', take=True),
                        C('texture', 'Texture', 'Property', take=True), C('gradient', 'Gradient', take=True)]),
    ('Gradient', 'gradient', [A(x, s, 'double') for x, s in (
        ('startx', 'StartX'), ('starty', 'StartY'), ('endx', 'EndX'), ('endy', 'EndY'),
        ('centralx', 'CentralX'), ('centraly', 'CentralY'), ('focalx', 'FocalX'), ('focaly', 'FocalY'),
        ('radius', 'Radius'), ('angle', 'Angle'))] +
        [A('type', 'Type'), A('spread', 'Spread'), A('coordinatemode', 'CoordinateMode'),
         L('gradientstop', 'GradientStop')]),
    ('GradientStop', 'gradientstop', [A('position', 'Position', 'double'), O('color', 'Color', take=True)]),

    ('Font', 'font', [V('family', 'Family'), V('pointsize', 'PointSize', 'int'), V('weight', 'Weight', 'int'),
                      V('italic', 'Italic', 'bool'), V('bold', 'Bold', 'bool'), V('underline', 'Underline', 'bool'),
                      V('strikeout', 'StrikeOut', 'bool')]),
    ('SizePolicy', 'sizepolicy', [A('hsizetype', 'HSizeType'), A('vsizetype', 'VSizeType')] +
        [V(x, s, 'int', flag=True) for x, s in (('hsizetype', 'HSizeType'), ('vsizetype', 'VSizeType'),
                                               ('horstretch', 'HorStretch'), ('verstretch', 'VerStretch'))]),
    ('Point', 'point', ints(('x', 'X'), ('y', 'Y'))),
    ('Size', 'size', ints(('width', 'Width'), ('height', 'Height'))),
    ('Rect', 'rect', ints(('x', 'X'), ('y', 'Y'), ('width', 'Width'), ('height', 'Height'))),
    ('Date', 'date', ints(('year', 'Year'), ('month', 'Month'), ('day', 'Day'))),
    ('Time', 'time', ints(('hour', 'Hour'), ('minute', 'Minute'), ('second', 'Second'))),
    ('DateTime', 'datetime', ints(('hour', 'Hour'), ('minute', 'Minute'), ('second', 'Second'),
                                  ('year', 'Year'), ('month', 'Month'), ('day', 'Day'))),
    ('String', 'string', [A('notr', 'Notr')]),
    ('StringList', 'stringlist', [S('string', 'String')]),

    ('Include', 'include', [A('location', 'Location'), A('impldecl', 'ImplDecl')]),
    ('Includes', 'includes', [L('include', 'Include')]),
    ('Resource', 'resource', [A('location', 'Location')]),
    ('Resources', 'resources', [A('name', 'Name'), L('include', 'Include', 'Resource')]),
    ('Images', 'images', [L('image', 'Image')]),
    ('Image', 'image', [A('name', 'Name'), O('data', 'Data', 'ImageData')]),
    ('ImageData', 'imagedata', [A('format', 'Format'), A('length', 'Length', 'int')]),
    ('ResourcePixmap', 'resourcepixmap', [A('resource', 'Resource')]),
    ('ResourceIcon', 'resourceicon', [A('theme', 'Theme'), A('resource', 'Resource')] +
        [O(x, s, 'ResourcePixmap', flag=True) for x, s in (
            ('normaloff', 'NormalOff'), ('normalon', 'NormalOn'), ('disabledoff', 'DisabledOff'),
            ('disabledon', 'DisabledOn'), ('activeoff', 'ActiveOff'), ('activeon', 'ActiveOn'),
            ('selectedoff', 'SelectedOff'), ('selectedon', 'SelectedOn'))]),
]

CPP_TYPE = {'text': 'CkuvString', 'int': 'int', 'float': 'float', 'double': 'double', 'bool': 'bool'}
ZERO = {'int': '0', 'float': '0.0f', 'double': '0.0', 'bool': 'false'}
PARAM = {'text': 'const CkuvString &', 'int': 'int ', 'float': 'float ', 'double': 'double ', 'bool': 'bool '}


def cls_name(short): return 'CkuvDom' + short


def is_obj(m): return m['k'] == 'choice' and m['cls'] not in SCALARS


def attr_member(m): return 'm_attr' + m['suf']


def member(m): return 'm_' + m['suf'][0].lower() + m['suf'][1:]


def has_member(m): return 'm_has' + m['suf']


def from_text(typ, expr):
    return {'text': expr, 'int': 'KuvUi::toInt(%s)' % expr, 'float': 'KuvUi::toFloat(%s)' % expr,
            'double': 'KuvUi::toDouble(%s)' % expr, 'bool': '(%s == "true")' % expr}[typ]


def to_text(typ, expr):
    return {'text': expr, 'int': 'CkuvString::number(%s, 10)' % expr, 'float': 'KuvUi::floatText(%s)' % expr,
            'double': 'KuvUi::doubleText(%s)' % expr, 'bool': 'KuvUi::boolText(%s)' % expr}[typ]


def header(classes):
    out = ['// Generated by uiconv/gen-ui-model.py; edit the table there, not this file.',
           '//',
           '// One class per element kind of a form description. Every object owns the',
           '// objects its pointers and lists hold; deleting the root frees the tree.',
           '#ifndef KUVUI_H', '#define KUVUI_H', '',
           '#include "kernel/kuvglobal.h"', '#include "kernel/kuvlist.h"', '#include "kernel/text/kuvstring.h"',
           '#include "kernel/text/kuvstringlist.h"', '#include "kernel/xml/kuvdom.h"', '',
           'namespace Zarvik {', '']
    for name, _, _ in classes:
        out.append('class %s;' % cls_name(name))
    out.append('')
    for name, tag, members in classes:
        cn = cls_name(name)
        choices = [m for m in members if m['k'] == 'choice']
        out += ['class KUV_EXPORT %s {' % cn, 'public:']
        if choices:
            kinds = ['Empty = 0'] + ['%s = %d' % (m['suf'], i + 1) for i, m in enumerate(choices)]
            out.append('    enum Kind { %s };' % ', '.join(kinds))
            out.append('')
        out += ['    %s() = default;' % cn, '    ~%s();' % cn,
                '    %s(const %s &) = delete;' % (cn, cn),
                '    %s &operator=(const %s &) = delete;' % (cn, cn), '',
                '    void read(const CkuvDomElement &element);',
                '    CkuvDomElement write(CkuvDomDocument &document, const CkuvString &tagName = CkuvString()) const;',
                '    void clear(bool all);', '',
                '    CkuvString text() const { return m_text; }']
        if choices:
            out.append('    Kind kind() const { return m_kind; }')
        for m in members:
            k, suf = m['k'], m['suf']
            if k == 'attr':
                out.append('    %s attribute%s() const { return %s; }' % (CPP_TYPE[m['typ']], suf, attr_member(m)))
                out.append('    bool hasAttribute%s() const { return %s; }' % (suf, has_member({'suf': 'Attribute' + suf})))
            elif k == 'val':
                out.append('    %s element%s() const { return %s; }' % (CPP_TYPE[m['typ']], suf, member(m)))
                out.append('    void setElement%s(%sa);' % (suf, PARAM[m['typ']]))
                if m['flag']:
                    out.append('    bool hasElement%s() const { return %s; }' % (suf, has_member(m)))
            elif k == 'one' or is_obj(m):
                t = cls_name(m['cls'])
                out.append('    %s *element%s() const { return %s; }' % (t, suf, member(m)))
                out.append('    void setElement%s(%s *a);' % (suf, t))
                if k == 'one' and m['flag']:
                    out.append('    bool hasElement%s() const { return %s; }' % (suf, has_member(m)))
                if m['take']:
                    out.append('    %s *takeElement%s();' % (t, suf))
                if k == 'one' and (m['flag'] or m['take']):
                    out.append('    void clearElement%s();' % suf)
            elif k == 'choice':
                out.append('    %s element%s() const { return %s; }' % (CPP_TYPE[m['cls']], suf, member(m)))
                out.append('    void setElement%s(%sa);' % (suf, PARAM[m['cls']]))
            elif k == 'list':
                t = 'CkuvList<%s *>' % cls_name(m['cls'])
                out.append('    const %s &element%s() const { return %s; }' % (t, suf, member(m)))
                out.append('    void setElement%s(const %s &a) { %s = a; }' % (suf, t, member(m)))
            elif k == 'slist':
                out.append('    CkuvStringList element%s() const { return %s; }' % (suf, member(m)))
                out.append('    void setElement%s(const CkuvStringList &a) { %s = a; }' % (suf, member(m)))
        out += ['', 'private:', '    CkuvString m_text;']
        if choices:
            out.append('    Kind m_kind = Empty;')
        for m in members:
            k = m['k']
            if k == 'attr':
                init = ' = %s' % ZERO[m['typ']] if m['typ'] != 'text' else ''
                out.append('    %s %s%s;' % (CPP_TYPE[m['typ']], attr_member(m), init))
                out.append('    bool %s = false;' % has_member({'suf': 'Attribute' + m['suf']}))
            elif k == 'val' or (k == 'choice' and not is_obj(m)):
                typ = m['typ'] if k == 'val' else m['cls']
                init = ' = %s' % ZERO[typ] if typ != 'text' else ''
                out.append('    %s %s%s;' % (CPP_TYPE[typ], member(m), init))
                if m.get('flag'):
                    out.append('    bool %s = false;' % has_member(m))
            elif k in ('one', 'choice'):
                out.append('    %s *%s = nullptr;' % (cls_name(m['cls']), member(m)))
                if m.get('flag'):
                    out.append('    bool %s = false;' % has_member(m))
            elif k == 'list':
                out.append('    CkuvList<%s *> %s;' % (cls_name(m['cls']), member(m)))
            elif k == 'slist':
                out.append('    CkuvStringList %s;' % member(m))
        out += ['};', '']
    out += ['} // namespace Zarvik', '', '#endif', '']
    return '\n'.join(out)


def source(classes):
    out = ['// Generated by uiconv/gen-ui-model.py; edit the table there, not this file.',
           '#include "uiconv/kuvui.h"', '#include "uiconv/kuvui_p.h"', '', 'namespace Zarvik {', '']
    for name, tag, members in classes:
        cn = cls_name(name)
        choices = [m for m in members if m['k'] == 'choice']
        attrs = [m for m in members if m['k'] == 'attr']
        out += ['%s::~%s()' % (cn, cn), '{', '    clear(false);', '}', '']

        # read
        out += ['void %s::read(const CkuvDomElement &element)' % cn, '{']
        for m in attrs:
            out += ['    if (element.hasAttribute(CkuvString("%s"))) {' % m['xml'],
                    '        %s = %s;' % (attr_member(m), from_text(m['typ'], 'element.attribute(CkuvString("%s"))' % m['xml'])),
                    '        %s = true;' % has_member({'suf': 'Attribute' + m['suf']}),
                    '    }']
        children = [m for m in members if m['k'] != 'attr']
        if children:
            out += ['    for (CkuvDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {',
                    '        if (!n.isElement())', '            continue;',
                    '        const CkuvDomElement child = n.toElement();',
                    '        const CkuvString tag = child.tagName().toLower();']
            first = True
            for m in children:
                k, mem = m['k'], member(m)
                out.append('        %sif (tag == "%s") {' % ('' if first else '} else ', m['xml']))
                first = False
                if k == 'val':
                    out.append('            %s = %s;' % (mem, from_text(m['typ'], 'child.text()')))
                    if m['flag']:
                        out.append('            %s = true;' % has_member(m))
                elif k == 'one' or is_obj(m):
                    out.append('            setElement%s(KuvUi::readNew<%s>(child));' % (m['suf'], cls_name(m['cls'])))
                elif k == 'choice':
                    out.append('            setElement%s(%s);' % (m['suf'], from_text(m['cls'], 'child.text()')))
                elif k == 'list':
                    out.append('            %s.append(KuvUi::readNew<%s>(child));' % (mem, cls_name(m['cls'])))
                elif k == 'slist':
                    out.append('            %s.append(child.text());' % mem)
            out += ['        }', '    }']
        out += ['    m_text = KuvUi::ownText(element);', '}', '']

        # write
        out += ['CkuvDomElement %s::write(CkuvDomDocument &document, const CkuvString &tagName) const' % cn, '{',
                '    CkuvDomElement element = document.createElement(KuvUi::tagOf(tagName, "%s"));' % tag]
        for m in attrs:
            val = attr_member(m)
            if m['typ'] == 'double':
                val = 'KuvUi::doubleText(%s)' % val
            out += ['    if (%s)' % has_member({'suf': 'Attribute' + m['suf']}),
                    '        element.setAttribute(CkuvString("%s"), %s);' % (m['xml'], val)]
        choice_done = False
        for m in children:
            k, mem = m['k'], member(m)
            if k == 'val':
                out.append('    KuvUi::appendValue(document, element, "%s", %s);' % (m['xml'], to_text(m['typ'], mem)))
            elif k == 'one':
                cond = '    if (%s)\n    ' % has_member(m) if m['flag'] else ''
                out.append('%s    KuvUi::appendOne(document, element, %s, "%s");' % (cond, mem, m['xml']))
            elif k == 'list':
                out.append('    KuvUi::appendAll(document, element, %s, "%s");' % (mem, m['xml']))
            elif k == 'slist':
                out.append('    KuvUi::appendStrings(document, element, "%s", %s);' % (m['xml'], mem))
            elif k == 'choice' and not choice_done:
                choice_done = True
                out.append('    switch (m_kind) {')
                for c in choices:
                    out.append('    case %s:' % c['suf'])
                    if is_obj(c):
                        out.append('        KuvUi::appendOne(document, element, %s, "%s");' % (member(c), c['xml']))
                    else:
                        out.append('        KuvUi::appendValue(document, element, "%s", %s);'
                                   % (c['xml'], to_text(c['cls'], member(c))))
                    out.append('        break;')
                out += ['    case Empty:', '        break;', '    }']
        out += ['    KuvUi::appendOwnText(document, element, m_text);', '    return element;', '}', '']

        # clear
        out += ['void %s::clear(bool all)' % cn, '{']
        for m in children:
            k, mem = m['k'], member(m)
            if k == 'one' or is_obj(m):
                out += ['    delete %s;' % mem, '    %s = nullptr;' % mem]
                if m.get('flag'):
                    out.append('    %s = false;' % has_member(m))
            elif k == 'list':
                out.append('    KuvUi::deleteAll(%s);' % mem)
            elif k == 'slist':
                out.append('    %s.clear();' % mem)
            elif k == 'val' and m['typ'] != 'text':
                out.append('    %s = %s;' % (mem, ZERO[m['typ']]))
                if m['flag']:
                    out.append('    %s = false;' % has_member(m))
            elif k == 'choice' and m['cls'] not in ('text',):
                out.append('    %s = %s;' % (mem, ZERO[m['cls']]))
        if choices:
            out.append('    m_kind = Empty;')
        out += ['    if (!all)', '        return;', '    m_text.clear();']
        for m in attrs:
            out.append('    %s = false;' % has_member({'suf': 'Attribute' + m['suf']}))
            if m['typ'] != 'text':
                out.append('    %s = %s;' % (attr_member(m), ZERO[m['typ']]))
        out += ['}', '']

        # setters
        for m in children:
            k, suf, mem = m['k'], m['suf'], member(m)
            if k == 'val':
                out += ['void %s::setElement%s(%sa)' % (cn, suf, PARAM[m['typ']]), '{', '    %s = a;' % mem]
                if m['flag']:
                    out.append('    %s = true;' % has_member(m))
                out += ['}', '']
            elif k == 'one':
                t = cls_name(m['cls'])
                out += ['void %s::setElement%s(%s *a)' % (cn, suf, t), '{', '    if (a != %s)' % mem,
                        '        delete %s;' % mem, '    %s = a;' % mem]
                if m['flag']:
                    out.append('    %s = true;' % has_member(m))
                out += ['}', '']
                if m['take']:
                    out += ['%s *%s::takeElement%s()' % (t, cn, suf), '{', '    %s *a = %s;' % (t, mem),
                            '    %s = nullptr;' % mem, '    return a;', '}', '']
                if m['flag'] or m['take']:
                    out += ['void %s::clearElement%s()' % (cn, suf), '{', '    delete %s;' % mem,
                            '    %s = nullptr;' % mem]
                    if m['flag']:
                        out.append('    %s = false;' % has_member(m))
                    out += ['}', '']
            elif k == 'choice':
                param = '%s *' % cls_name(m['cls']) if is_obj(m) else PARAM[m['cls']]
                keep = ['    if (a == %s) // storing the object held again must not free it' % mem,
                        '        %s = nullptr;' % mem] if is_obj(m) else []
                out += ['void %s::setElement%s(%sa)' % (cn, suf, param), '{'] + keep + ['    clear(false);',
                        '    %s = a;' % mem, '    m_kind = %s;' % suf, '}', '']
                if m['take']:
                    t = cls_name(m['cls'])
                    out += ['%s *%s::takeElement%s()' % (t, cn, suf), '{', '    %s *a = %s;' % (t, mem),
                            '    %s = nullptr;' % mem, '    if (m_kind == %s)' % suf, '        m_kind = Empty;',
                            '    return a;', '}', '']
    out += ['} // namespace Zarvik', '']
    return '\n'.join(out)


def main():
    here = sys.argv[1]
    with open(os.path.join(here, 'kuvui.h'), 'w') as f:
        f.write(header(CLASSES))
    with open(os.path.join(here, 'kuvui.cpp'), 'w') as f:
        f.write(source(CLASSES))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main()
