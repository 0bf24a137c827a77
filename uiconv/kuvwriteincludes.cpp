/*
 * Writes the #include lines a generated form header needs. A fixed table of library headers fills
 * two maps in the constructor, from class to header path and from bare header name to path.
 * acceptUI() then collects headers in one map, first from the form's own includes and custom
 * widgets, then from the classes met on the walk over the form, and prints the map only after the
 * walk. The order matters, because add() leaves alone a header already recorded and a class marked
 * as custom.
 */
#include "uiconv/kuvwriteincludes.h"

#include "uiconv/kuvui.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvuicodetext_p.h"
#include "uiconv/kuvwriteinitialization.h"

#include <cstring>

namespace Zarvik {

// Module directory, header file, and the classes it declares (blank-separated).
struct HeaderRow {
    const char *directory;
    // Serves alone as the key of the name-to-path map, so a file name must not occur under two
    // directories.
    const char *header;
    const char *classes;
};

// A row split over several string literals needs a blank at the end of each piece but the last, or
// two class names run together. KUV is listed like a class so that enumeration values can find
// their header through the same lookup.
static const HeaderRow classHeaderTable[] = {
    {"kernel", "kuvabstracteventdispatcher.h", "CkuvAbstractEventDispatcher"},
    {"kernel", "kuvany.hpp", "CkuvAny"},
    {"kernel", "kuvapplicationplus.h", "CkuvApplicationPlus"},
    {"kernel", "kuvbasictimer.h", "CkuvBasicTimer"},
    {"kernel", "kuvbitarray.h", "CkuvBitArray"},
    {"kernel", "kuvbuffer.h", "CkuvBuffer"},
    {"kernel", "kuvbytearray.h", "CkuvByteArray"},
    {"kernel", "kuvbytearraymatcher.h", "CkuvByteArrayMatcher"},
    {"kernel", "kuvcache.h", "CkuvCache"},
    {"kernel", "kuvchar.h", "CkuvLatin1Char CkuvChar"},
    {"kernel", "kuvconnection.h", "CkuvConnection"},
    {"kernel", "kuvdevice.h", "CkuvDevice"},
    {"kernel", "kuvevent.h", "CkuvEvent CkuvTimerEvent CkuvChildEvent CkuvCustomEvent"},
    {"kernel", "kuveventloop.h", "CkuvEventLoop"},
    {"kernel", "kuvflags.h", "CkuvFlag CkuvFlags"},
    {"kernel", "kuvhash.h",
     "CkuvHashData CkuvHashDummyValue CkuvHashNode CkuvHash CkuvMultiHash CkuvHashIterator CkuvMutableHashIterator"},
    {"kernel", "kuvlist.h", "CkuvListData CkuvList CkuvListIterator CkuvMutableListIterator"},
    {"kernel", "kuvlocale.h", "CkuvLocale"},
    {"kernel", "kuvmap.h", "CkuvMapData CkuvMap CkuvMultiMap CkuvMapIterator CkuvMutableMapIterator"},
    {"kernel", "kuvmutex.h", "CkuvMutex CkuvMutexLocker"},
    {"kernel", "kuvobject.h", "CkuvObjectList CkuvObjectData CkuvObject"},
    {"kernel", "kuvregexp.h", "CkuvRegExp"},
    {"kernel", "kuvset.h", "CkuvSet CkuvSetIterator CkuvMutableSetIterator"},
    {"kernel", "kuvshareddata.h", "CkuvSharedData CkuvSharedDataPointer"},
    {"kernel", "kuvsocketnotifier.h", "CkuvSocketNotifier"},
    {"kernel", "kuvstack.h", "CkuvStack"},
    {"kernel", "kuvstring.h", "CkuvString CkuvLatin1String"},
    {"kernel", "kuvstringlist.h", "CkuvStringListIterator CkuvMutableStringListIterator CkuvStringList"},
    {"kernel", "kuvstringmatcher.h", "CkuvStringMatcher"},
    {"kernel", "kuvthread.h", "CkuvThread"},
    {"kernel", "kuvtime.h", "CkuvDate CkuvTime CkuvDateTime"},
    {"kernel", "kuvtimer.h", "CkuvTimer"},
    {"kernel", "kuvvariant.h", "CkuvVariant"},
    {"kernel", "kuvvector.h", "CkuvVectorData CkuvVectorTypedData CkuvVector CkuvVectorIterator CkuvMutableVectorIterator"},
    {"kernel", "kuvwritereadlock.h", "CkuvReadWriteLock CkuvReadLocker CkuvWriteLocker"},
    {"kernel/codecs", "kuvtextcodec.h", "CkuvTextCodec CkuvTextEncoder CkuvTextDecoder"},
    {"tools/file", "kuvdir.h", "CkuvDir"},
    {"tools/file", "kuvfile.h", "CkuvFile"},
    {"tools/file", "kuvfileengine.h", "CkuvFileEngine CkuvFileEngineHandler"},
    {"tools/file", "kuvfileinfo.h", "CkuvFileInfo CkuvFileInfoListIterator"},
    {"tools/file", "kuvtemporaryfile.h", "CkuvTemporaryFile"},
    {"tools/file", "kuvtextstream.h", "CkuvTextStream"},
    {"tools/xml", "kuvdom.h",
     "CkuvDomImplementation CkuvDomNode CkuvDomNodeList CkuvDomDocumentType CkuvDomDocument CkuvDomNamedNodeMap "
     "CkuvDomDocumentFragment CkuvDomCharacterData CkuvDomAttr CkuvDomElement CkuvDomText CkuvDomComment "
     "CkuvDomCDATASection CkuvDomNotation CkuvDomEntity CkuvDomEntityReference CkuvDomProcessingInstruction"},
    {"tools/xml", "kuvxml.h",
     "CkuvXmlNamespaceSupport CkuvXmlAttributes CkuvXmlInputSource CkuvXmlParseException CkuvXmlReader "
     "CkuvXmlSimpleReader CkuvXmlLocator CkuvXmlContentHandler CkuvXmlErrorHandler CkuvXmlDTDHandler "
     "CkuvXmlEntityResolver CkuvXmlLexicalHandler CkuvXmlDeclHandler CkuvXmlDefaultHandler"},
    {"network", "kuvabstractsocket.h", "CkuvAbstractSocket"},
    {"network", "kuvhostaddress.h", "CkuvIPv6Address CkuvHostAddress"},
    {"network", "kuvhostinfo.h", "CkuvHostInfo"},
    {"network", "kuvtcpserver.h", "CkuvTcpServer"},
    {"network", "kuvtcpsocket.h", "CkuvTcpSocket"},
    {"network", "kuvudpsocket.h", "CkuvUdpSocket"},
    {"network", "kuvurl.h", "CkuvUrl"},
    {"network", "kuvurlinfo.h", "CkuvUrlInfo"},
    {"painting", "kuvbrush.h", "CkuvBrush CkuvBrushData"},
    {"painting", "kuvfont.h", "CkuvFont"},
    {"painting", "kuvgradient.h",
     "CkuvGradientStop CkuvGradientStops CkuvGradient CkuvLinearGradient CkuvRadialGradient CkuvConicalGradient"},
    {"painting", "kuvimage.h", "CkuvImage"},
    {"painting", "kuvline.h", "CkuvLine CkuvLineF"},
    {"painting", "kuvmatrix.h", "CkuvMatrix"},
    {"painting", "kuvpainter.h", "CkuvPainter"},
    {"painting", "kuvpainterpath.h", "CkuvPath"},
    {"painting", "kuvpen.h", "CkuvPen"},
    {"painting", "kuvpoint.h", "CkuvPoint CkuvPointF"},
    {"painting", "kuvpolygon.h", "CkuvPolygon CkuvPolygonF"},
    {"painting", "kuvrect.h", "CkuvRect CkuvRectF"},
    {"painting", "kuvregion.h", "CkuvRegion"},
    {"painting", "kuvrgba.h", "CkuvRgba"},
    {"painting", "kuvsize.h", "CkuvSize CkuvSizeF"},
    {"window", "kuvapplication.h", "CkuvApplication"},
    {"window", "kuvenum.h", "KUV"},
    {"window", "kuvwidget.h", "CkuvWidgetData CkuvWidget"},
    {"window", "kuvwindowdefs.h", "CkuvWidgetList CkuvWidgetMapper"},
    {"window", "kuvwindowevent.h",
     "CkuvMouseEvent CkuvWheelEvent CkuvKeyEvent CkuvFocusEvent CkuvPaintEvent CkuvUpdateEvent CkuvMoveEvent "
     "CkuvResizeEvent CkuvCloseEvent CkuvShowEvent CkuvHideEvent"},
    {"window/widgets", "kuvabstractbutton.h", "CkuvAbstractButton"},
    {"window/widgets", "kuvabstractscrollarea.h", "CkuvAbstractScrollArea"},
    {"window/widgets", "kuvabstractslider.h", "CkuvAbstractSlider"},
    {"window/widgets", "kuvabstractspinbox.h", "CkuvAbstractSpinBox"},
    {"window/widgets", "kuvaction.h", "CkuvAction"},
    {"window/widgets", "kuvactiongroup.h", "CkuvActionGroup"},
    {"window/widgets", "kuvboxlayout.h", "CkuvVBoxLayout CkuvHBoxLayout CkuvBoxLayout"},
    {"window/widgets", "kuvbuttongroup.h", "CkuvButtonGroup"},
    {"window/widgets", "kuvcheckbox.h", "CkuvCheckBox"},
    {"window/widgets", "kuvcombobox.h", "CkuvComboBox"},
    {"window/widgets", "kuvcursor.h", "CkuvCursor CkuvCursorShape"},
    {"window/widgets", "kuvdial.h", "CkuvDial"},
    {"window/widgets", "kuvdialog.h", "CkuvDialog"},
    {"window/widgets", "kuvdialogbuttonbox.h", "CkuvDialogButtonBox"},
    {"window/widgets", "kuvdialogbuttons.h", "CkuvDialogButtons"},
    {"window/widgets", "kuvdockwidget.h", "CkuvDockWidget CkuvDockWidgetTitle CkuvDockWidgetTitleButton"},
    {"window/widgets", "kuverrormessage.h", "CkuvErrorMessage"},
    {"window/widgets", "kuvfiledialog.h", "CkuvFileDialog"},
    {"window/widgets", "kuvfocusframe.h", "CkuvFocusFrame"},
    {"window/widgets", "kuvframe.h", "CkuvFrame"},
    {"window/widgets", "kuvgridlayout.h", "CkuvGridLayout"},
    {"window/widgets", "kuvgroupbox.h", "CkuvGroupBox"},
    {"window/widgets", "kuvicon.h", "CkuvIcon CkuvIconSet"},
    {"window/widgets", "kuviconengine.h", "CkuvIconEngine"},
    {"window/widgets", "kuvinputdialog.h", "CkuvInputDialog"},
    {"window/widgets", "kuvlabel.h", "CkuvLabel"},
    {"window/widgets", "kuvlayout.h", "CkuvLayoutIterator CkuvLayout"},
    {"window/widgets", "kuvlayoutitem.h", "CkuvLayoutItem CkuvSpacerItem CkuvWidgetItem"},
    {"window/widgets", "kuvlineedit.h", "CkuvLineEdit"},
    {"window/widgets", "kuvmainwindow.h", "CkuvMainWindow"},
    {"window/widgets", "kuvmenu.h", "CkuvMenu"},
    {"window/widgets", "kuvmenubar.h", "CkuvMenuBar"},
    {"window/widgets", "kuvmessagebox.h", "CkuvMessageBox"},
    {"window/widgets", "kuvplaintextedit.h", "CkuvPlainTextEdit"},
    {"window/widgets", "kuvpixmapcache.h", "CkuvPixmapCache"},
    {"window/widgets", "kuvprogressbar.h", "CkuvProgressBar"},
    {"window/widgets", "kuvprogressdialog.h", "CkuvProgressDialog"},
    {"window/widgets", "kuvpushbutton.h", "CkuvPushButton"},
    {"window/widgets", "kuvradiobutton.h", "CkuvRadioButton"},
    {"window/widgets", "kuvscrollarea.h", "CkuvScrollArea"},
    {"window/widgets", "kuvscrollbar.h", "CkuvScrollBar"},
    {"window/widgets", "kuvsizepolicy.h", "CkuvSizePolicy"},
    {"window/widgets", "kuvsizegrip.h", "CkuvSizeGrip"},
    {"window/widgets", "kuvslider.h", "CkuvSlider"},
    {"window/widgets", "kuvspinbox.h", "CkuvDoubleSpinBox CkuvSpinBox"},
    {"window/widgets", "kuvsplashscreen.h", "CkuvSplashScreen"},
    {"window/widgets", "kuvsplitter.h", "CkuvSplitter CkuvSplitterHandler CkuvSplitterHandle"},
    {"window/widgets", "kuvstackedlayout.h", "CkuvStackedLayout"},
    {"window/widgets", "kuvstackedwidget.h", "CkuvStackedWidget"},
    {"window/widgets", "kuvstatusbar.h", "CkuvStatusBar"},
    {"window/widgets", "kuvtabbar.h", "CkuvTabBar"},
    {"window/widgets", "kuvtabwidget.h", "CkuvTabWidget"},
    {"window/widgets", "kuvtextedit.h", "CkuvTextEdit"},
    {"window/widgets", "kuvtoolbar.h", "CkuvToolBar"},
    {"window/widgets", "kuvtoolbox.h", "CkuvToolBox CkuvToolBoxButton"},
    {"window/widgets", "kuvtoolbutton.h", "CkuvToolButton"},
    {"window/widgets", "kuvvalidator.h", "CkuvDoubleRegExp CkuvIntRegExp CkuvRegExpValidator"},
    {"window/widgets", "kuvdesktopwidget.h", "CkuvDesktopWidget"},
    {"window/widgets/containers", "kuvdockwidgetseparator.h", "CkuvDockWidgetSeparator"},
    {"window/views", "kuvabstractitemview.h", "CkuvAbstractItemView"},
    {"window/views", "kuvheaderview.h", "CkuvHeaderView"},
    {"window/views", "kuvlistview.h", "CkuvListView"},
    {"window/views", "kuvtableview.h", "CkuvTableView"},
    {"window/views", "kuvtreeview.h", "CkuvTreeView"},
    {"window/styles", "kuvbasetyle.h", "CkuvBaseStyle"},
    {"window/styles", "kuvcommonstyle.h", "CkuvCommonStyle"},
    {"window/styles", "kuvpalette.h", "CkuvPalette CkuvColorGroup"},
    {"window/styles", "kuvstyleoption.h",
     "CkuvStyleOption CkuvStyleOptionFocusRect CkuvStyleOptionFrame CkuvStyleOptionTabWidgetFrame "
     "CkuvStyleOptionHeader CkuvStyleOptionButton CkuvStyleOptionTab CkuvStyleOptionProgressBar "
     "CkuvStyleOptionMenuItem CkuvStyleOptionZ3ListViewItem CkuvStyleOptionDockWidget CkuvStyleOptionViewItem "
     "CkuvStyleOptionToolBox CkuvStyleOptionComplex CkuvStyleOptionSlider CkuvStyleOptionSpinBox "
     "CkuvStyleOptionToolButton CkuvStyleOptionComboBox"},
    {"plot", "kuvplot.h", "CkuvPlot"},
    {"plot", "kuvplotabstractlegend.h", "CkuvPlotAbstractLegend"},
    {"plot", "kuvplotabstractscale.h", "CkuvPlotAbstractScale"},
    {"plot", "kuvplotabstractslider.h", "CkuvPlotAbstractSlider"},
    {"plot", "kuvplotcanvas.h", "CkuvPlotCanvas"},
    {"plot", "kuvplotlegend.h", "CkuvPlotLegend"},
    {"plot", "kuvplotlegendlabel.h", "CkuvPlotLegendLabel"},
    {"plot", "kuvplotscalewidget.h", "CkuvPlotScaleWidget"},
    {"plot", "kuvplotslider.h", "CkuvPlotSlider"},
    {"plot", "kuvplottextlabel.h", "CkuvPlotTextLabel"},
    {"plot", "kuvplotwidgetoverlay.h", "CkuvPlotWidgetOverlay"},
    {"plot/dials", "kuvplotanalogclock.h", "CkuvPlotAnalogClock"},
    {"plot/dials", "kuvplotarrowbutton.h", "CkuvPlotArrowButton"},
    {"plot/dials", "kuvplotcompass.h", "CkuvPlotCompass"},
    {"plot/dials", "kuvplotdial.h", "CkuvPlotDial"},
    {"plot/dials", "kuvplothandwheel.h", "CkuvPlotHandWheel"},
    {"plot/dials", "kuvplotthermo.h", "CkuvPlotThermo"},
    {"plot/dials", "kuvplotwheel.h", "CkuvPlotWheel"},
    {"sensor", "kuvdoublespinboxsensor.h", "CkuvDoubleSpinBoxSensor"},
    {"sensor", "kuvspinboxsensor.h", "CkuvSpinBoxSensor"},
};

// Calls f(class name, header file name, header path) for every class of the table.
template <typename F>
static void forEachClass(F f)
{
    for (const HeaderRow &row : classHeaderTable) {
        const CkuvString header = CkuvString::fromLatin1(row.header);
        const CkuvString path = CkuvString::fromLatin1(row.directory) + "/" + header;
        const char *c = row.classes;
        // Steps through the names in place. For "CkuvLatin1Char CkuvChar" the first blank is 14
        // characters on, so the first name has n = 14; the second has no blank after it and takes
        // the rest, n = 8.
        while (*c) {
            const char *end = strchr(c, ' ');
            const int n = end ? int(end - c) : int(strlen(c));
            f(CkuvString::fromLatin1(c, n), header, path);
            c += n;
            // Moves past the blank. If c stayed on it, the next round would find that same blank
            // at distance 0 and never advance.
            while (*c == ' ')
                ++c;
        }
    }
}

CkuvWriteIncludes::CkuvWriteIncludes(CkuvFormCompiler *compiler)
    : CkuvFormCompilerPass(compiler)
{
    // A header with several classes is entered in m_headerPaths once for each of them, with the
    // same path every time. Both maps stay as they are from here on; acceptUI() clears only the
    // collected includes and custom classes.
    forEachClass([this](const CkuvString &className, const CkuvString &header, const CkuvString &path) {
        m_headerPaths.insert(header, path);
        m_classHeaders.insert(className, path);
    });
}

// Builds a fresh map from the table and reads no member, so a call neither sees nor changes the
// includes being collected. "CkuvDate", for one, maps to "kernel/kuvtime.h".
CkuvMap<CkuvString, CkuvString> CkuvWriteIncludes::classHeaderPaths()
{
    CkuvMap<CkuvString, CkuvString> paths;
    forEachClass([&paths](const CkuvString &className, const CkuvString &, const CkuvString &path) {
        paths.insert(className, path);
    });
    return paths;
}

CkuvWriteIncludes::~CkuvWriteIncludes() = default;

// Records the header of a class, to be written in angle brackets. A converted name CkuvDate gives
// the key "kernel/kuvtime.h", a full path, whereas record() keeps the text of the form as it
// stands. An empty name adds nothing, so callers pass on a class attribute unchecked.
void CkuvWriteIncludes::add(const CkuvString &className)
{
    if (className.isEmpty())
        return;
    const CkuvString converted = kuvform::text(kuvform::convertedClass(kuvform::utf8(className)));
    // The table has no row for Line, so without this it would get a file name made from its own
    // name. The frame header stands in for it.
    if (converted == CkuvString::fromLatin1("Line")) {
        add(CkuvString::fromLatin1("CkuvFrame"));
        return;
    }
    // An empty value is the sign of an unknown class: no table path is empty, as each holds at
    // least the slash between directory and file.
    CkuvString header = m_classHeaders.value(converted);
    if (header.isEmpty()) {
        // A class the table does not know: its own lower-case name, made a
        // plain file name so that it cannot leave the include line.
        header = kuvform::text(kuvform::identifier(kuvform::utf8(converted.toLower()))) + ".h";
    }
    // An include already recorded keeps its flag, so one that the form asks for in quotes stays in
    // quotes. The custom-class test takes the name as the form spells it, unconverted, because
    // acceptCustomWidget() stores it that way.
    if (!m_includeFlags.contains(header) && !m_customClasses.contains(className))
        m_includeFlags.insert(header, true);
}

// An include text becomes part of a preprocessor line: only printable
// ASCII without quotes or angle brackets is taken.
void CkuvWriteIncludes::record(const CkuvString &header, bool global)
{
    const std::string h = kuvform::utf8(header);
    // Bytes above 0x7f are refused on every platform: as signed char they are negative and fail
    // the first test, as unsigned char they fail the second. A single bad character drops the
    // whole include, with a warning.
    for (char c : h) {
        if (c < 0x20 || c > 0x7e || c == '"' || c == '<' || c == '>' || c == '\\') {
            kuvform::warning("kuvuic: include '%s' is not a valid header name; left out\n", h.c_str());
            return;
        }
    }
    m_includeFlags.insert(header, global);
}

void CkuvWriteIncludes::acceptInclude(CkuvDomInclude *node)
{
    // No location means angle brackets. Where one is given, only the exact text "global" does;
    // everything else gives quotes, "Global" included.
    const bool global = node->hasAttributeLocation() ? node->attributeLocation() == CkuvString::fromLatin1("global")
                                                     : true;
    record(node->text(), global);
}

void CkuvWriteIncludes::acceptIncludes(CkuvDomIncludes *node) { CkuvTreeWalker::acceptIncludes(node); }

// Does nothing, so a walk that reaches the custom widgets from above stops here. acceptUI() visits
// them beforehand through the base version, which this override does not affect.
void CkuvWriteIncludes::acceptCustomWidgets(CkuvDomCustomWidgets *) {}

void CkuvWriteIncludes::acceptCustomWidget(CkuvDomCustomWidget *node)
{
    const CkuvString className = node->elementClass();
    if (className.isEmpty())
        return;
    // From here on add() records no header under this class name, so a widget of the class on the
    // form does not bring in a guessed header next to one declared for it.
    m_customClasses.insert(className, true);
    CkuvDomHeader *header = node->elementHeader();
    // The location is compared in lower case, and a value other than "global" gives quotes, so
    // unlike in acceptInclude() a custom widget's header has to ask for angle brackets.
    if (header && !header->text().isEmpty())
        record(header->text(), header->attributeLocation().toLower() == CkuvString::fromLatin1("global"));
    else
        add(className);
}

// The generated statements of a property use value classes (and the KUV
// enumerations) that the widget's own header need not bring: each gets its
// header, so that a generated header compiles on its own.
void CkuvWriteIncludes::acceptProperty(CkuvDomProperty *node)
{
    auto addAll = [this](std::initializer_list<const char *> classes) {
        for (const char *c : classes)
            add(CkuvString::fromLatin1(c));
    };
    // An enumeration or flag value: the scopes the table knows ("Zk::" is
    // the KUV scope); an unknown scope gets no guessed header.
    auto addScopes = [this](const CkuvString &value) {
        // A flag value is split at "|" and each part judged alone. "ZFrame::Box" has its "::" at
        // 6, so the scope is "ZFrame", which becomes "CkuvFrame" and leads to
        // "window/widgets/kuvframe.h".
        for (const CkuvString &part : value.split(CkuvChar('|'))) {
            const int scope = part.indexOf(CkuvString::fromLatin1("::"));
            // -1 is a value without a scope and 0 one that starts with "::"; neither names a
            // class.
            if (scope <= 0)
                continue;
            CkuvString name = part.left(scope).trimmed();
            // Tested ahead of the Z rule, which would turn "Zk" into "Ckuvk" and miss the KUV row.
            if (name == CkuvString::fromLatin1("Zk"))
                name = CkuvString::fromLatin1("KUV");
            else if (name.startsWith(CkuvChar('Z')))
                name = CkuvString::fromLatin1("Ckuv") + name.mid(1);
            // add() would make up a file name for an unknown class, so the table is asked first.
            if (m_classHeaders.contains(name))
                add(name);
        }
    };
    // Comes on top of the header for the property's kind, since the switch still runs.
    if (node->hasAttributeStdSet() && node->attributeStdSet() == 0)
        add(CkuvString::fromLatin1("CkuvVariant"));
    // Kinds without a case, which add nothing here, end in the default. The three date and time
    // kinds share one entry, because kuvtime.h declares CkuvDate, CkuvTime and CkuvDateTime
    // together.
    switch (node->kind()) {
    case CkuvDomProperty::Color: addAll({"CkuvRgba"}); break;
    case CkuvDomProperty::Cursor:
    case CkuvDomProperty::CursorShape: addAll({"CkuvCursor", "KUV"}); break;
    case CkuvDomProperty::Enum: addScopes(node->elementEnum()); break;
    case CkuvDomProperty::Set: addScopes(node->elementSet()); break;
    case CkuvDomProperty::Font: addAll({"CkuvFont"}); break;
    case CkuvDomProperty::IconSet:
    case CkuvDomProperty::Pixmap: addAll({"CkuvIcon", "CkuvImage", "CkuvSize"}); break;
    case CkuvDomProperty::Palette: addAll({"CkuvPalette", "CkuvBrush", "CkuvRgba", "CkuvGradient"}); break;
    case CkuvDomProperty::Point: addAll({"CkuvPoint"}); break;
    case CkuvDomProperty::Rect: addAll({"CkuvRect", "CkuvSize"}); break;
    case CkuvDomProperty::Size: addAll({"CkuvSize"}); break;
    case CkuvDomProperty::SizePolicy: addAll({"CkuvSizePolicy"}); break;
    case CkuvDomProperty::StringList: addAll({"CkuvStringList"}); break;
    case CkuvDomProperty::Date:
    case CkuvDomProperty::Time:
    case CkuvDomProperty::DateTime: addAll({"CkuvDateTime"}); break;
    default: break;
    }
}

// Items of combo boxes, lists and trees: their properties, nested items too.
void CkuvWriteIncludes::addItems(const CkuvList<CkuvDomItem *> &items)
{
    // Calls acceptProperty() directly for each property, then descends; the recursion ends at
    // items that have no items of their own. Items and properties are used without a null check,
    // so the lists must hold valid pointers.
    for (CkuvDomItem *item : items) {
        for (CkuvDomProperty *p : item->elementProperty())
            acceptProperty(p);
        addItems(item->elementItem());
    }
}

void CkuvWriteIncludes::acceptWidget(CkuvDomWidget *node)
{
    // The class goes first, then the items of this widget, then the base walk, which brings nested
    // widgets and layouts back to the overrides here.
    add(node->attributeClass());
    addItems(node->elementItem());
    CkuvTreeWalker::acceptWidget(node);
}

void CkuvWriteIncludes::acceptLayout(CkuvDomLayout *node)
{
    // Records under the class name given in the form; a layout without one adds nothing, as add()
    // ignores an empty name.
    add(node->attributeClass());
    CkuvTreeWalker::acceptLayout(node);
}

void CkuvWriteIncludes::acceptSpacer(CkuvDomSpacer *node)
{
    // CkuvWriteDeclaration declares spacers as CkuvSpacerItem, whatever the form says, so the name
    // is fixed here too.
    add(CkuvString::fromLatin1("CkuvSpacerItem"));
    CkuvTreeWalker::acceptSpacer(node);
}

void CkuvWriteIncludes::acceptUI(CkuvDomUI *node)
{
    // Starts each form with nothing collected, so one object can serve several forms in turn.
    m_includeFlags.clear();
    m_customClasses.clear();
    // The form's own includes come before everything that calls add(), so that their choice of
    // quotes or angle brackets is not taken by a class lookup first.
    if (node->elementIncludes())
        acceptIncludes(node->elementIncludes());
    // Calls the base version, since the override is empty; it has to run before the walk, which
    // needs the custom classes marked by then.
    if (node->elementCustomWidgets())
        CkuvTreeWalker::acceptCustomWidgets(node->elementCustomWidgets());
    // These two headers are asked for whatever the form contains.
    add(CkuvString::fromLatin1("CkuvApplication"));
    add(CkuvString::fromLatin1("CkuvButtonGroup"));
    // Connection statements need the connection header.
    if (node->elementConnections() && !node->elementConnections()->elementConnection().isEmpty())
        add(CkuvString::fromLatin1("CkuvConnection"));
    CkuvTreeWalker::acceptUI(node);

    // One line for each key, so a class used ten times still gives one include. value() falls back
    // to the key itself: a bare "kuvtime.h" from the form is written as "kernel/kuvtime.h", while
    // a full path or an unknown name such as "mygauge.h" stays as it is.
    for (auto it = m_includeFlags.cbegin(); it != m_includeFlags.cend(); ++it) {
        const CkuvString path = m_headerPaths.value(it.key(), it.key());
        if (it.value())
            *m_output << "#include <" << path << ">\n";
        else
            *m_output << "#include \"" << path << "\"\n";
    }
    *m_output << "\n";
}

} // namespace Zarvik
