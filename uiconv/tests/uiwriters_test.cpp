// What the writers generate for each kind of element: includes, the class,
// widgets and pages, layouts and spacers, actions and connections, property
// values, texts, icons, colours, size policies, items and embedded images.

#include "kernel/tests/kuvtestsupport.h"
#include "support/kuvuictest.h"
#include "uiconv/kuvwriteinitialization.h"

using namespace Zarvik;
using namespace kuvuitest;

// The application's and the button group's headers come with every form.
TEST(UiIncludes, PlainFormNeedsThreeHeaders)
{
    // The text before the namespace holds the whole include block, so an additional header fails
    // the comparison as well.
    const Compiled c = compile(form(""));
    EXPECT_EQ(c.code.substr(0, c.code.find("namespace Zarvik")),
              "#include <window/kuvapplication.h>\n#include <window/kuvwidget.h>\n"
              "#include <window/widgets/kuvbuttongroup.h>\n\n");
}

TEST(UiIncludes, ClassesIncludesAndCustomWidgets)
{
    // The form mixes the sources of headers: widget classes, the form's own includes, custom
    // widgets, a layout with a spacer, and a connection. Hidden is a custom widget without a
    // header and adds no include line. A quote in bad"name.h would end the include early, so that
    // entry is left out with a message.
    const Compiled c = compile(
        form(W("ZLabel", "a") + W("ZLabel", "b") + W("Line", "line") + W("MyGauge", "g") + W("Hidden", "h") +
             W("ZRadioButton", "r", "<attribute name=\"buttonGroup\"><string>grp</string></attribute>") +
             "<layout class=\"ZGridLayout\"><item><spacer/></item></layout>",
        "<includes><include>kuvlabel.h</include><include location=\"Global\">z.h</include>"
        "<include>bad\"name.h</include></includes>"
        "<customwidgets><customwidget><class>MyGauge</class><header location=\"local\">mygauge.h</header>"
        "</customwidget><customwidget><class>Hidden</class></customwidget>"
        "<customwidget><class>Glob</class><header location=\"Global\">glob.h</header></customwidget>"
        "</customwidgets>"
        "<connections><connection><sender>a</sender><signal>s()</signal><receiver>b</receiver><slot>x()</slot>"
        "</connection></connections>"));
    // The order is part of the check. The form's own kuvlabel.h is printed with its full path but
    // stands between the kernel header and mygauge.h, while the header of the ZLabel widgets
    // follows among the window/ names, so the path is listed twice. Line brings kuvframe.h, the
    // spacer kuvlayoutitem.h and the connection kuvconnection.h. Two labels add their header once.
    EXPECT_EQ(c.code.substr(0, c.code.find("namespace Zarvik")),
              "#include <glob.h>\n"
              "#include <kernel/kuvconnection.h>\n"
              "#include <window/widgets/kuvlabel.h>\n"
              "#include \"mygauge.h\"\n"
              "#include <window/kuvapplication.h>\n"
              "#include <window/kuvwidget.h>\n"
              "#include <window/widgets/kuvbuttongroup.h>\n"
              "#include <window/widgets/kuvframe.h>\n"
              "#include <window/widgets/kuvgridlayout.h>\n"
              "#include <window/widgets/kuvlabel.h>\n"
              "#include <window/widgets/kuvlayoutitem.h>\n"
              "#include <window/widgets/kuvradiobutton.h>\n"
              "#include \"z.h\"\n\n");
    EXPECT_NE(c.errors.find("bad\"name.h"), std::string::npos);
}

// Event classes come from the window events' header.
TEST(UiIncludes, EventClassesIncludeTheWindowEventsHeader)
{
    // Neither class has a header named after it in the expected text; the scroll area's header is
    // checked to stay out.
    const Compiled c = compile(form(W("ZWheelEvent", "w") + W("ZCloseEvent", "c")));
    const std::string includes = c.code.substr(0, c.code.find("namespace Zarvik"));
    EXPECT_NE(includes.find("#include <window/kuvwindowevent.h>\n"), std::string::npos) << includes;
    EXPECT_EQ(includes.find("kuvabstractscrollarea.h"), std::string::npos) << includes;
}

// Values of properties and items bring the headers of their classes and of
// the KUV enumerations, so a generated header compiles on its own.
TEST(UiIncludes, PropertyValuesBringTheirHeaders)
{
    // Each value is there for a header: the rectangle for kuvrect.h and kuvsize.h, the Zk:: set
    // for kuvenum.h, the font for kuvfont.h, the icon inside the combo item for kuvicon.h and the
    // cursor shape for kuvcursor.h. stdset="0" turns the last property into a setProperty() call
    // with a CkuvVariant, which needs kuvvariant.h.
    const Compiled c = compile(form(
        P("geometry", "<rect><x>0</x><y>0</y><width>9</width><height>9</height></rect>") +
        W("ZLabel", "a", P("alignment", "<set>Zk::AlignRight|Zk::AlignVCenter</set>") +
                             P("frameShape", "<enum>ZFrame::Box</enum>") + P("font", "<font><pointsize>9</pointsize></font>")) +
        W("ZComboBox", "c", "<item>" + P("icon", "<iconset>:/a.png</iconset>") + "</item>") +
        W("ZLabel", "b", P("cursor", "<cursorShape>ArrowCursor</cursorShape>") +
                             P("mode", "<enum>Unknown::Value</enum>") +
                             P("extra", "<number>1</number>", " stdset=\"0\""))));
    // Cutting at the namespace keeps names in the class body from satisfying the searches below.
    const std::string includes = c.code.substr(0, c.code.find("namespace Zarvik"));
    for (const char *header : {"kernel/kuvvariant.h", "painting/kuvfont.h", "painting/kuvrect.h", "painting/kuvsize.h",
                               "window/kuvenum.h", "window/widgets/kuvcursor.h", "window/widgets/kuvicon.h",
                               "window/widgets/kuvcombobox.h"})
        EXPECT_NE(includes.find(std::string("#include <") + header + ">\n"), std::string::npos) << header;
    // A scope the table does not know gets no guessed header.
    EXPECT_EQ(includes.find("unknown"), std::string::npos) << includes;
}

TEST(UiDeclaration, ClassMembersAndNamespaces)
{
    // The button sits inside the layout, so the expected members show that a layout is declared
    // before the widgets it holds.
    const Compiled c = compile(form("<layout class=\"ZVBoxLayout\" name=\"verticalLayout\"><item>" +
                                    W("ZPushButton", "pushButton") + "</item></layout>"));
    const std::string head = c.code.substr(c.code.find("namespace Zarvik {"));
    EXPECT_EQ(head.substr(0, head.find("    void setupUi")),
              "namespace Zarvik {\nclass Ui_Form\n{\npublic:\n"
              "    CkuvVBoxLayout *verticalLayout;\n    CkuvPushButton *pushButton;\n\n");
    // The class in namespace Ui is empty and derives from Ui_Form, so users can write Ui::Form
    // while the members live in the generated base.
    EXPECT_EQ(c.code.substr(c.code.find("} // translateUi\n")),
              "} // translateUi\n\n};\n\nnamespace Ui {\n    class Form: public Ui_Form {};\n} // namespace Ui\n"
              "} // namespace Zarvik\n\n");

    // The class name has an empty part between its scopes, which is dropped, leaving one namespace
    // top. The child named Form clashes with the form itself, and the layout has neither class nor
    // name. The postfix is set through the option callback.
    const Compiled n = compile("<ui version=\"4.0\"><exportmacro>MYEXPORT</exportmacro><class>top::::Form</class>"
                               "<widget class=\"ZWidget\" name=\"Form\">" +
                                   W("Line", "Form") + W("Custom", "c") + "<layout><item><spacer/></item></layout>" +
                                   "</widget></ui>",
                               [](CkuvOption &o) { o.postfix = CkuvString::fromLatin1("Base"); });
    // The clash is solved with a number, Form becoming Form1. Custom is no known class and stays
    // as written. A layout without class and name falls back to CkuvLayout and var. The postfix
    // goes to the end of the class name, and the export macro stands between class and name.
    EXPECT_NE(n.code.find("namespace Zarvik {\nnamespace top {\n\nclass MYEXPORT Ui_FormBase\n{\npublic:\n"
                          "    CkuvFrame *Form1;\n    Custom *c;\n    CkuvLayout *var;\n"
                          "    CkuvSpacerItem *ckuvSpacerItem;\n\n"),
              std::string::npos)
        << n.code;
    // The form's namespace is closed and opened again, so that Ui is nested in top. The postfix
    // and the macro are repeated on the derived class, giving top::Ui::FormBase.
    EXPECT_NE(n.code.find("};\n\n} // namespace top\n\nnamespace top {\nnamespace Ui {\n"
                          "    class MYEXPORT FormBase: public Ui_FormBase {};\n} // namespace Ui\n} // namespace top\n"
                          "} // namespace Zarvik\n\n"),
              std::string::npos)
        << n.code;

    // Names that are no identifiers cannot break the declaration.
    const Compiled bad = compile("<ui version=\"4.0\"><exportmacro>A B</exportmacro><class>x-y::F{}</class>"
                                 "<widget class=\"ZWidget\" name=\"F\"/></ui>");
    // An invalid character becomes one underscore: x-y gives x_y, and F{} gives F__ for its two
    // braces. The macro "A B" is no single identifier, so the class is written without one.
    EXPECT_NE(bad.code.find("namespace x_y {\n\nclass Ui_F__\n"), std::string::npos) << bad.code;
    EXPECT_NE(bad.errors.find("export macro 'A B'"), std::string::npos);
}

TEST(UiInitialization, FrameOfTheTwoFunctions)
{
    const Compiled c = compile(form(P("geometry", "<rect><x>5</x><y>6</y><width>800</width><height>600</height></rect>")));
    // On the form itself a geometry becomes resize() with 800 by 600, and the position 5, 6 is
    // dropped; a child widget gets setGeometry() with all four numbers. setupUi ends by calling
    // translateUi, so the texts are set after the objects exist. The cast to void uses the
    // parameter of a body that is otherwise empty.
    EXPECT_NE(c.code.find("    void setupUi(CkuvWidget *Form)\n    {\n"
                          "    Form->setName(std::string(u8\"Form\"));\n"
                          "    Form->resize(CkuvSize(800, 600));\n"
                          "    translateUi(Form);\n    } // setupUi\n\n"
                          "    void translateUi(CkuvWidget *Form)\n    {\n    (void)Form;\n    } // translateUi\n\n"),
              std::string::npos)
        << c.code;
}

TEST(UiInitialization, WidgetsPagesAndPlacements)
{
    // The containers differ in how they take a page. page has a tooltip but no title, page2 has a
    // title, and the zorder list names one existing widget and one unknown.
    const Compiled c = compile(form(
        W("ZTabWidget", "tabs",
          W("ZWidget", "page", "<attribute name=\"toolTip\"><string>tip</string></attribute>" +
                                   W("ZPushButton", "inner")) +
              W("ZWidget", "page2", "<attribute name=\"title\"><string>Two</string></attribute>")) +
        W("Z3WidgetStack", "stack", W("ZWidget", "s1")) + W("ZDockWidget", "dock", W("ZWidget", "dw")) +
        W("ZToolBox", "box", W("ZWidget", "b1", "<attribute name=\"label\"><string>L</string></attribute>")) +
        W("ZFrame", "frame", W("ZWidget", "f1")) + W("ZWidget", "z", "<zorder>f1</zorder><zorder>nothing</zorder>")));
    // Pages of the tab widget and the tool box are created without a parent and handed over by
    // addTab() or addItem(), while the stack and the dock widget are also the parents of their
    // pages. A page's children are created before the page is added. A tab without a title gets
    // the text Page. The plain frame needs no call beyond the parent. raise() comes last, after
    // the widgets it could concern have been created.
    EXPECT_EQ(setupBody(c),
              "    tabs = new CkuvTabWidget(Form);\n"
              "    tabs->setName(std::string(u8\"tabs\"));\n"
              "    page = new CkuvWidget();\n"
              "    page->setName(std::string(u8\"page\"));\n"
              "    inner = new CkuvPushButton(page);\n"
              "    inner->setName(std::string(u8\"inner\"));\n"
              "    tabs->addTab(page, \"Page\");\n"
              "    page2 = new CkuvWidget();\n"
              "    page2->setName(std::string(u8\"page2\"));\n"
              "    tabs->addTab(page2, \"Two\");\n"
              "    stack = new Ckuv3WidgetStack(Form);\n"
              "    stack->setName(std::string(u8\"stack\"));\n"
              "    s1 = new CkuvWidget(stack);\n"
              "    s1->setName(std::string(u8\"s1\"));\n"
              "    stack->addWidget(s1, -1);\n"
              "    dock = new CkuvDockWidget(Form);\n"
              "    dock->setName(std::string(u8\"dock\"));\n"
              "    dw = new CkuvWidget(dock);\n"
              "    dw->setName(std::string(u8\"dw\"));\n"
              "    dock->setWidget(dw);\n"
              "    box = new CkuvToolBox(Form);\n"
              "    box->setName(std::string(u8\"box\"));\n"
              "    b1 = new CkuvWidget();\n"
              "    b1->setName(std::string(u8\"b1\"));\n"
              "    box->addItem(b1, \"L\");\n"
              "    frame = new CkuvFrame(Form);\n"
              "    frame->setName(std::string(u8\"frame\"));\n"
              "    f1 = new CkuvWidget(frame);\n"
              "    f1->setName(std::string(u8\"f1\"));\n"
              "    z = new CkuvWidget(Form);\n"
              "    z->setName(std::string(u8\"z\"));\n"
              "    f1->raise();\n");
    // The titles are set again here, looked up through indexOf(), so they stay right if pages have
    // moved. The default text Page is repeated too, while the tooltip is set in this function and
    // not in setupUi.
    EXPECT_EQ(translateBody(c),
              "    tabs->setTabText(tabs->indexOf(page), \"Page\");\n"
              "    tabs->setTabToolTip(tabs->indexOf(page), \"tip\");\n"
              "    tabs->setTabText(tabs->indexOf(page2), \"Two\");\n"
              "    box->setItemText(box->indexOf(b1), \"L\");\n");
    EXPECT_EQ(c.errors, "'nothing' isn't a valid widget\n");
}

TEST(UiInitialization, MainWindowParts)
{
    // The parts are recognized by their class, as no attribute says which role a widget has in the
    // window.
    const Compiled c = compile("<ui version=\"4.0\"><class>M</class><widget class=\"ZMainWindow\" name=\"M\">" +
                               W("ZWidget", "central") + W("ZMenuBar", "menubar") + W("ZToolBar", "tb") +
                               W("ZStatusBar", "sb") + W("ZMenu", "menu") + "<action name=\"menuAction\" menu=\"x\"/>" +
                               "</widget></ui>");
    // The form is called M here, so the body is cut out between its own setName() and the final
    // translateUi(M) call.
    const std::string body = between(c.code, "M->setName(std::string(u8\"M\"));\n", "    translateUi(M);");
    EXPECT_NE(body.find("    M->setCentralWidget(central);\n"), std::string::npos);
    EXPECT_NE(body.find("    M->setMenuBar(menubar);\n"), std::string::npos);
    // The toolbar is handed to the window directly after it is named.
    EXPECT_NE(body.find("    tb->setName(std::string(u8\"tb\"));\n    M->addToolBar(tb);\n"), std::string::npos) << body;
    EXPECT_NE(body.find("    M->setStatusBar(sb);\n"), std::string::npos);
    // An action with a menu attribute isn't created: the variable is filled from the menu that
    // owns the action. The attribute's value x matches no widget, so it isn't what links the two.
    EXPECT_NE(body.find("    menuAction = menu->menuAction();\n"), std::string::npos);
    EXPECT_EQ(body.find("new CkuvAction"), std::string::npos);

    // The older main window class gets no setMenuBar() call, even though its menu bar is declared
    // in the same way.
    const Compiled old = compile("<ui version=\"4.0\"><class>M</class><widget class=\"Z3MainWindow\" name=\"M\">" +
                                 W("ZMenuBar", "menubar") + "</widget></ui>");
    EXPECT_EQ(old.code.find("setMenuBar"), std::string::npos);
}

TEST(UiInitialization, ButtonGroupsBelongToTheForm)
{
    const std::string group = "<attribute name=\"buttonGroup\"><string>choice</string></attribute>";
    // Both buttons name the same group, so the second one must find the group that the first one
    // created.
    const Compiled c = compile(form(W("ZRadioButton", "r1", group) + W("ZRadioButton", "r2", group)));
    // The group is a local variable of setupUi with the form as parent, and it is declared at the
    // first button that needs it. A button joins its group right after its construction, before
    // its name is set. For r2 just addButton() is written; another declaration of choice wouldn't
    // compile.
    EXPECT_EQ(setupBody(c),
              "    r1 = new CkuvRadioButton(Form);\n"
              "    CkuvButtonGroup *choice = new CkuvButtonGroup(Form);\n"
              "    choice->addButton(r1);\n"
              "    r1->setName(std::string(u8\"r1\"));\n"
              "    r2 = new CkuvRadioButton(Form);\n"
              "    choice->addButton(r2);\n"
              "    r2->setName(std::string(u8\"r2\"));\n");
}

TEST(UiInitialization, BuddiesTabStopsAndConnections)
{
    const std::string buddy = P("buddy", "<cstring>edit</cstring>");
    // l1 names a buddy that is declared after it, and the buddy of l2 doesn't exist. Of the
    // connections, the first and the fourth can be generated: the second has an unknown receiver,
    // the third a slot with a parameter, and the last a sender whose name is no identifier.
    const Compiled c = compile(
        form(W("ZLabel", "l1", buddy) + W("ZLabel", "l2", P("buddy", "<cstring>ghost</cstring>")) +
             W("ZLineEdit", "edit") + W("ZPushButton", "ok") + W("ZPushButton", "my button"),
        "<tabstops><tabstop>l1</tabstop><tabstop>edit</tabstop><tabstop>ok</tabstop></tabstops>"
        "<connections>"
        "<connection><sender>ok</sender><signal>clicked()</signal><receiver>Form</receiver><slot>close()</slot></connection>"
        "<connection><sender>ok</sender><signal>clicked()</signal><receiver>act</receiver><slot>x()</slot></connection>"
        "<connection><sender>ok</sender><signal>x\"y</signal><receiver>Form</receiver><slot>setValue(int)</slot></connection>"
        "<connection><sender>ok</sender><signal>a\"b()</signal><receiver>edit</receiver><slot>clear()</slot></connection>"
        "<connection><sender>my button</sender><signal>s()</signal><receiver>Form</receiver><slot>close()</slot></connection>"
        "</connections>"));
    // Buddies, tab order and connections follow the widgets, since they refer to variables that
    // must already be set: l1 needs edit, which is created later. Three tab stops make two calls,
    // l1 to edit and edit to ok. The slot becomes a lambda that captures the receiver and calls it
    // without arguments, and a quote in the signal is escaped. As the search string is unbroken,
    // the second and third connections are shown to be missing between their neighbours.
    EXPECT_NE(setupBody(c).find(
                  "    l1->setBuddy(edit);\n"
                  "    CkuvWidget::setTabOrder(l1, edit);\n"
                  "    CkuvWidget::setTabOrder(edit, ok);\n"
                  "    CkuvConnection::connection(ok, \"clicked()\", Form, [Form](){Form->close();},"
                  "IID_GEN(Form, \"UI_Form::close()\" ));\n"
                  "    CkuvConnection::connection(ok, \"a\\\"b()\", edit, [edit](){edit->clear();},"
                  "IID_GEN(edit, \"UI_edit::clear()\" ));\n"),
              std::string::npos)
        << c.code;
    // The rejected slot is reported. The unknown receiver act and the sender "my button" leave no
    // message.
    EXPECT_EQ(c.errors, "'ghost' isn't a valid widget\n"
                        "kuvuic: slot 'setValue(int)' of 'Form' is not a call without arguments; connection left out\n");

    // An unknown first stop ends the tab order: even the pair a and b, which is complete, gets no
    // call, and x is reported once.
    const Compiled broken = compile(form(W("ZLineEdit", "a") + W("ZLineEdit", "b"),
                                    "<tabstops><tabstop>x</tabstop><tabstop>a</tabstop><tabstop>b</tabstop></tabstops>"));
    EXPECT_EQ(broken.code.find("setTabOrder"), std::string::npos);
    EXPECT_EQ(broken.errors, "'x' isn't a valid widget\n");
}

TEST(UiInitialization, ActionsGroupsAndReferences)
{
    // The references of the menu cover a plain action, the separator, a group, an action with a
    // menu attribute and a name that isn't declared.
    const Compiled c = compile(
        "<ui version=\"4.0\"><class>M</class><widget class=\"ZMainWindow\" name=\"M\">"
        "<actiongroup name=\"group\"><action name=\"inGroup\">" +
        P("text", "<string>In</string>") +
        "</action></actiongroup><action name=\"open\"/><action name=\"sub\" menu=\"m\"/>" +
        W("ZMenu", "menu",
          "<addaction name=\"open\"/><addaction name=\"separator\"/><addaction name=\"group\"/>"
          "<addaction name=\"sub\"/><addaction name=\"nothing\"/>") +
        "</widget></ui>");
    const std::string body = between(c.code, "M->setName(std::string(u8\"M\"));\n", "    translateUi(M);");
    // Single actions come before groups, although the group is first in the form. An action inside
    // a group has the group as parent, not the window. The addAction() calls follow the creation
    // of the menu and keep the order of the references; the name separator is a keyword here. The
    // reference to the group gives no statement.
    EXPECT_EQ(body,
              "    open = new CkuvAction(M);\n"
              "    open->setName(std::string(u8\"open\"));\n"
              "    group = new CkuvActionGroup(M);\n"
              "    group->setName(std::string(u8\"group\"));\n"
              "    inGroup = new CkuvAction(group);\n"
              "    inGroup->setName(std::string(u8\"inGroup\"));\n"
              "    menu = new CkuvMenu(M);\n"
              "    menu->setName(std::string(u8\"menu\"));\n"
              "\n"
              "    menu->addAction(open);\n"
              "    menu->addSeparator();\n"
              "    menu->addAction(sub);\n");
    // An action's text is set with the other translatable texts, so the body compared above
    // doesn't contain it.
    EXPECT_NE(c.code.find("    inGroup->setText(std::string(u8\"In\"));\n"), std::string::npos);
    // The undeclared name gives a warning, and the reference to the group gives none.
    EXPECT_EQ(c.errors, "Warning: action `nothing' not declared\n");
}

TEST(UiInitialization, LayoutsItemsAndSpacers)
{
    // An inner layout with a button and a spacer sits in the second item of the outer one. The
    // spacer has a name but no orientation and no size type.
    const Compiled c = compile(
        form("<layout class=\"ZVBoxLayout\" name=\"outer\">" + P("margin", "<number>0</number>") +
             "<item>" + W("ZLabel", "label") + "</item><item><layout class=\"ZHBoxLayout\" name=\"inner\">" +
             P("spacing", "<number>3</number>") + "<item>" + W("ZPushButton", "button") +
             "</item><item><spacer name=\"ignored\">" + P("sizeHint", "<size><width>40</width><height>20</height></size>") +
             "</spacer></item></layout></item></layout>"));
    // The outer layout gets the form as parent, the inner one none, because
    // outer->addElement(inner) hands it over. The widgets belong to the form and not to the layout
    // that places them. An inner layout is filled completely before it is added. Layout properties
    // are written before setName(). The spacer's own name isn't used, and without an orientation
    // it counts as horizontal: Expanding across, Minimum down.
    EXPECT_EQ(setupBody(c),
              "    outer = new CkuvVBoxLayout(Form);\n"
              "    outer->setMargin(0);\n"
              "    outer->setName(std::string(u8\"outer\"));\n"
              "    label = new CkuvLabel(Form);\n"
              "    label->setName(std::string(u8\"label\"));\n"
              "\n    outer->addElement(label);\n\n"
              "    inner = new CkuvHBoxLayout();\n"
              "    inner->setSpacing(3);\n"
              "    inner->setName(std::string(u8\"inner\"));\n"
              "    button = new CkuvPushButton(Form);\n"
              "    button->setName(std::string(u8\"button\"));\n"
              "\n    inner->addElement(button);\n\n"
              "    ckuvSpacerItem = new CkuvSpacerItem(40, 20, CkuvSizePolicy::Expanding, CkuvSizePolicy::Minimum);\n"
              "\n    inner->addElement(ckuvSpacerItem);\n\n"
              "\n    outer->addElement(inner);\n\n");
}

TEST(UiInitialization, LayoutDefaultsFunctionsAndGridPositions)
{
    const std::string layouts = "<layoutdefault spacing=\"6\" margin=\"9\"/>";
    // The first item gives no spans, the second gives both. The spacer is vertical and has a size
    // type of its own.
    const Compiled d = compile(form("<layout class=\"ZGridLayout\" name=\"g\"><item row=\"1\" column=\"2\">" +
                                    W("ZLabel", "l") + "</item><item row=\"0\" column=\"0\" rowspan=\"2\" colspan=\"3\">"
                                    "<spacer>" + P("orientation", "<enum>Zk::Vertical</enum>") +
                                    P("sizeType", "<enum>ZSizePolicy::Fixed</enum>") +
                                    P("sizeHint", "<size><width>20</width><height>40</height></size>") +
                                    "</spacer></item></layout>",
                               layouts));
    const std::string body = setupBody(d);
    // A layout without properties of its own takes both defaults, spacing before margin, and they
    // come before its name.
    EXPECT_EQ(body.substr(0, body.find("    g->setName")), "    g = new CkuvGridLayout(Form);\n"
                                                               "    g->setSpacing(6);\n    g->setMargin(9);\n");
    // The arguments are row, column, row span and column span; missing spans count as 1.
    EXPECT_NE(body.find("    g->addElement(l, 1, 2, 1, 1);\n"), std::string::npos);
    // The size type applies along the orientation. For a vertical spacer the Fixed policy is
    // therefore the second one, and Minimum goes to the width.
    EXPECT_NE(body.find("    ckuvSpacerItem = new CkuvSpacerItem(20, 40, CkuvSizePolicy::Minimum, "
                        "CkuvSizePolicy::Fixed);\n\n    g->addElement(ckuvSpacerItem, 0, 0, 2, 3);\n"),
              std::string::npos)
        << body;

    // Both defaults and functions are given. The margin function isn't a plain identifier, so it
    // can't be written as a call.
    const Compiled f = compile(form("<layout class=\"ZVBoxLayout\" name=\"v\"><item><layout class=\"ZHBoxLayout\" "
                                    "name=\"h\">" + P("spacing", "<number>2</number>") + "</layout></item></layout>",
                               layouts + "<layoutfunction spacing=\"spacingFn\" margin=\"margin(); x\"/>"));
    // A layout function takes precedence over the default number, so the spacing is spacingFn()
    // and not 6. With the margin function rejected, the default of 9 is used again.
    EXPECT_NE(f.code.find("    v->setSpacing(spacingFn());\n    v->setMargin(9);\n"), std::string::npos) << f.code;
    // A layout's own property comes before both: the spacing is 2 although a function and a
    // default exist.
    EXPECT_NE(f.code.find("    h->setSpacing(2);\n    h->setMargin(9);\n"), std::string::npos);
    EXPECT_NE(f.errors.find("layout function 'margin(); x'"), std::string::npos);

    // With neither properties nor defaults no setter is written, so the layout keeps what its
    // class starts with.
    const Compiled none = compile(form("<layout class=\"ZVBoxLayout\"/>"));
    EXPECT_EQ(none.code.find("setSpacing"), std::string::npos);
    EXPECT_EQ(none.code.find("setMargin"), std::string::npos);
}

TEST(UiProperties, ValueKinds)
{
    // Some rows need their rule spelled out. A bool that isn't the word true gives false, so its
    // text can't reach the code. An enumerator without a scope gets the widget's class, Zk::
    // becomes KUV::, and an unknown scope stays as it is. Doubles have six significant digits, so
    // 1234567.5 is written as 1.23457e+06. stdset="0" replaces the setter by setProperty(). In a
    // pixmap path the leading colon becomes a dot. A date is passed as year, month, day.
    const struct {
        std::string property;
        const char *statement;
    } cases[] = {
        {P("geometry", "<rect><x>0</x><y>0</y><width>800</width><height>600</height></rect>"),
         "w->setGeometry(CkuvRect(0, 0, 800, 600));"},
        {P("checked", "<bool>True</bool>"), "w->setChecked(true);"},
        {P("checked", "<bool>1; evil()</bool>"), "w->setChecked(false);"},
        {P("color", "<color><red>1</red><green>2</green><blue>3</blue></color>"),
         "w->setColor(CkuvRgba(1, 2, 3, 255));"},
        {P("color", "<color alpha=\"0\"><red>1</red><green>2</green><blue>3</blue></color>"),
         "w->setColor(CkuvRgba(1, 2, 3, 0));"},
        {P("key", "<cstring>a\"b</cstring>"), "w->setKey(\"a\\\"b\");"},
        {P("cursor", "<cursor>3</cursor>"), "w->setCursor(CkuvCursor(static_cast<KUV::CursorShape>(3)));"},
        {P("cursor", "<cursorshape>ArrowCursor</cursorshape>"), "w->setCursor(CkuvCursor(KUV::ArrowCursor));"},
        {P("orientation", "<enum>Horizontal</enum>"), "w->setOrientation(CkuvSlider::Horizontal);"},
        {P("orientation", "<enum>Zk::Horizontal</enum>"), "w->setOrientation(KUV::Horizontal);"},
        {P("orientation", "<enum>Foo::Bar</enum>"), "w->setOrientation(Foo::Bar);"},
        {P("alignment", "<set>Zk::AlignLeft|Zk::AlignVCenter</set>"),
         "w->setAlignment(KUV::AlignLeft|KUV::AlignVCenter);"},
        {P("policy", "<set>ZSizePolicy::A|ZSizePolicy::B</set>"),
         "w->setPolicy(CkuvSizePolicy::A|CkuvSizePolicy::B);"},
        {P("pos", "<point><x>-1</x><y>2</y></point>"), "w->setPos(CkuvPoint(-1, 2));"},
        {P("size", "<size><width>3</width><height>4</height></size>"), "w->setSize(CkuvSize(3, 4));"},
        {P("items", "<stringlist><string>a</string><string>b</string></stringlist>"),
         "w->setItems(CkuvStringList() << \"a\" << \"b\");"},
        {P("items", "<stringlist/>"), "w->setItems(CkuvStringList());"},
        {P("value", "<number>5</number>", " stdset=\"0\""), "w->setProperty(\"value\", CkuvVariant(5));"},
        {P("value", "<float>0.1</float>"), "w->setValue(0.1);"},
        {P("value", "<double>1234567.5</double>"), "w->setValue(1.23457e+06);"},
        {P("day", "<date><year>2024</year><month>2</month><day>29</day></date>"),
         "w->setDay(CkuvDate(2024, 2, 29));"},
        {P("at", "<time><hour>1</hour><minute>2</minute><second>3</second></time>"), "w->setAt(CkuvTime(1, 2, 3));"},
        {P("when", "<datetime><hour>1</hour><minute>2</minute><second>3</second><year>4</year><month>5</month>"
                   "<day>6</day></datetime>"),
         "w->setWhen(CkuvDateTime(CkuvDate(4, 5, 6), CkuvTime(1, 2, 3)));"},
        {P("text", "<string notr=\"TRUE\">fixed</string>"), "w->setText(std::string(u8\"fixed\"));"},
        {P("objectName", "<string notr=\"true\">other</string>"), "w->setObjectName(std::string(u8\"other\"));"},
        {P("pixmap", "<pixmap></pixmap>"), "w->setPixmap(CkuvImage());"},
        {P("pixmap", "<pixmap>:/img/a.png</pixmap>"), "w->setPixmap(CkuvImage(std::string(u8\"./img/a.png\")));"},
    };
    for (const auto &c : cases) {
        // A form of its own for each row keeps the expected text independent of the other rows.
        // The class is ZSlider, which is where CkuvSlider::Horizontal comes from.
        const Compiled r = compile(form(W("ZSlider", "w", c.property)));
        const std::string body = setupBody(r);
        // The comparison runs from setName() to the end of the body, so the statement must be the
        // last and the only one after the name.
        EXPECT_EQ(body.substr(body.find("w->setName")),
                  std::string("w->setName(std::string(u8\"w\"));\n    ") + c.statement + "\n")
            << c.property;
    }
}

TEST(UiProperties, LeftOutWhenTheyWouldNotBeCode)
{
    // The reasons differ. database and frameworkCode are no setters, a font with just a family has
    // no size to set, and an objectName equal to the widget's name is covered by setName().
    // Property names, enumerators, sets and cursor shapes must consist of identifiers, and a set
    // fails as a whole for its one bad part. inf is no C++ literal.
    const std::string nothing[] = {
        P("database", "<stringlist><string>a</string></stringlist>"),
        P("frameworkCode", "<bool>true</bool>"),
        P("font", "<font><family>Sans</family></font>"),
        P("objectName", "<string>w</string>"),
        P("x", "<unknownkind>1</unknownkind>"),
        P("bad name", "<number>1</number>"),
        P("a();b", "<number>1</number>"),
        P("orientation", "<enum>A); evil(</enum>"),
        P("alignment", "<set>Zk::A|1</set>"),
        P("cursor", "<cursorshape>a b</cursorshape>"),
        P("value", "<double>inf</double>"),
    };
    for (const std::string &p : nothing) {
        const Compiled r = compile(form(W("ZWidget", "w", p)));
        const std::string body = setupBody(r);
        // The widget is still created and named: one unusable property drops itself and nothing
        // else.
        EXPECT_EQ(body, "    w = new CkuvWidget(Form);\n    w->setName(std::string(u8\"w\"));\n") << p;
        EXPECT_EQ(translateBody(r), "") << p;
    }
}

TEST(UiProperties, TranslatableTextsFontsPalettesAndLines)
{
    // notr="yes" isn't the word true, so the tooltip counts as translatable. The two lines differ
    // in whether the enumerator has its scope.
    const Compiled c = compile(form(W("ZLabel", "label",
                                      P("text", "<string>Start</string>") + P("toolTip", "<string notr=\"yes\">t</string>") +
                                          P("font", "<font><pointsize>12</pointsize><bold>true</bold></font>")) +
                                    W("Line", "line", P("orientation", "<enum>Zk::Vertical</enum>")) +
                                    W("Line", "line2", P("orientation", "<enum>Vertical</enum>"))));
    // Points become pixels by dpi / 72: 12 x 120 / 72 is 20. The font is read from the widget,
    // changed and set back, so its other settings are kept. Nothing is written for bold.
    EXPECT_NE(setupBody(c).find("    CkuvFont font=label->font();\n    font.setFontSize(20);\n"
                                "    label->setFont(font);\n"),
              std::string::npos);
    EXPECT_NE(setupBody(c).find("    line = new CkuvFrame(Form);\n    line->setName(std::string(u8\"line\"));\n"
                                "    line->setFrameShape(CkuvFrame::VLine);\n"),
              std::string::npos);
    // The enumerator without its scope isn't taken as vertical, so the line is horizontal.
    EXPECT_NE(setupBody(c).find("    line2->setFrameShape(CkuvFrame::HLine);\n"), std::string::npos);
    EXPECT_EQ(translateBody(c), "    label->setText(std::string(u8\"Start\"));\n"
                                "    label->setToolTip(std::string(u8\"t\"));\n");

    // With a translate function the text is wrapped in a call of it, inside the std::string, and
    // the literal loses its u8 prefix.
    const Compiled tr = compile(form(W("ZLabel", "label", P("text", "<string>OK</string>"))),
                                [](CkuvOption &o) { o.translateFunction = CkuvString::fromLatin1("tr"); });
    EXPECT_EQ(translateBody(tr), "    label->setText(std::string(tr(\"OK\")));\n");

    const Compiled dpi = compile(form(W("ZLabel", "l", P("font", "<font><pointsize>13</pointsize></font>"))),
                                 [](CkuvOption &) { setenv("KUV_DPI", "96", 1); });
    // 13 x 96 / 72 is 17.33, and the fraction is cut off. A usable KUV_DPI also means that no note
    // is added to the errors.
    EXPECT_NE(dpi.code.find("font.setFontSize(17);"), std::string::npos);
    EXPECT_EQ(dpi.errors, "");
    // Whatever "%d" reads from the start is taken silently, however large.
    const struct {
        // The variable's text as set in the environment; a leading blank, a plus sign and trailing
        // letters are accepted, so " +96x" counts as 96.
        const char *value;
        int points;
        // The pixel size expected in the code: 9 x 200000 / 72 is 25000, and 2147483647 / 72 is
        // 29826161.76, cut to 29826161. In the last row the product is 6000000000, so it has to be
        // formed in more than 32 bits.
        const char *size;
    } taken[] = {
        {"200000", 9, "25000"}, {" +96x", 13, "17"}, {"2147483647", 1, "29826161"},
        // point size x dpi past 32 bits is still sized exactly
        {"200000", 30000, "83333333"},
    };
    for (const auto &t : taken) {
        const std::string font = "<font><pointsize>" + std::to_string(t.points) + "</pointsize></font>";
        const Compiled d = compile(form(W("ZLabel", "l", P("font", font.c_str()))),
                                   [&t](CkuvOption &) { setenv("KUV_DPI", t.value, 1); });
        EXPECT_NE(d.code.find(std::string("font.setFontSize(") + t.size + ");"), std::string::npos) << t.value;
        EXPECT_EQ(d.errors, "") << t.value;
    }
    // A size beyond an int is left out.
    const Compiled huge = compile(form(W("ZLabel", "l", P("font", "<font><pointsize>2000000</pointsize></font>"))),
                                  [](CkuvOption &) { setenv("KUV_DPI", "200000", 1); });
    // 2000000 x 200000 / 72 is about 5.56 billion, above the 2147483647 an int can hold.
    EXPECT_EQ(huge.code.find("setFontSize"), std::string::npos);
    // Nothing positive that fits an int: 120, with the note.
    for (const char *value : {"", "abc", "-5", "0", "99999999999", "2147483648"}) {
        const Compiled d = compile(form(W("ZLabel", "l", P("font", "<font><pointsize>13</pointsize></font>"))),
                                   [value](CkuvOption &) { setenv("KUV_DPI", value, 1); });
        // The fallback of 120 gives 13 x 120 / 72, which is 21.67 and is cut to 21. The last value
        // tried, 2147483648, is just one above the largest int.
        EXPECT_NE(d.code.find("font.setFontSize(21);"), std::string::npos) << value;
        EXPECT_EQ(d.errors, "m_dpi=120\n") << value;
    }
    // With the header going to a file the note is printed on standard output.
    kuvtest::StdoutCapture toFile;
    // The capture has to exist before this call to see its output. The form has no font at all, so
    // the note depends on the missing variable and not on a size being converted.
    const Compiled named = compile(form(""), [](CkuvOption &o) {
        unsetenv("KUV_DPI");
        o.outputFile = CkuvString::fromLatin1("ui_form.h");
    });
    EXPECT_EQ(toFile.text(), "m_dpi=120\n");
    EXPECT_EQ(named.errors, "");

    // stdsetdef="0" on the form makes setProperty() the default for its properties, and stdset="1"
    // on a single property overrides that, so other still gets its setter.
    const Compiled generic = compile(form(W("ZLabel", "l", P("text", "<string notr=\"true\">x</string>") +
                                                               P("other", "<number>1</number>", " stdset=\"1\"")),
                                          "", " stdsetdef=\"0\""));
    EXPECT_NE(setupBody(generic).find("    l->setProperty(\"text\", CkuvVariant(std::string(u8\"x\")));\n"
                                      "    l->setOther(1);\n"),
              std::string::npos)
        << generic.code;
}
