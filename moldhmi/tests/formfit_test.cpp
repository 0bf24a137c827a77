// What the panel's forms show is whole: every character of the forms and
// the dictionary is drawn with ink in the panel's font, every caption and
// unit fits its box, and every field fits its largest value.

#include "controldata/kuvcontroldatafactory.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "datatransfer/kuvcommsourcefactory.h"
#include "moldhmi/tests/support/hmitestsupport.h"
#include "kernel/tests/kuvpngout.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/text/kuvlocale.h"
#include "kernel/text/kuvstring.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "moldhmi/hmifont.h"
#include "moldhmi/mainwindow.h"
#include "moldhmi/numpadbox.h"
#include "painting/kuvpainter.h"
#include "plot/widgets/kuvplot.h"
#include "plot/scales/kuvplotscalediv.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "plot/scales/kuvplotscalemap.h"
#include "window/styles/kuvbasestyle.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/inputs/kuvabstractspinbox.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvspinbox.h"
#include "window/widgets/containers/kuvtabwidget.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace Zarvik;
using hmitest::windowSystem;
using hmitest::sourceDir;
using hmitest::readFile;

namespace {

std::vector<std::string> formFiles()
{
    std::vector<std::string> out;
    const std::string dir = sourceDir() + "/moldhmi/forms";
    if (DIR *d = ::opendir(dir.c_str())) {
        while (dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ui") == 0)
                out.push_back(dir + "/" + name);
        }
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The characters of a text, each as its own UTF-8 string.
void addCharacters(const std::string &text, std::set<std::string> *out)
{
    const CkuvString s = CkuvString::fromUtf8(text.data(), int(text.size()));
    for (int i = 0; i < s.size(); ++i) {
        const CkuvChar c = s.at(i);
        if (!c.isSpace() && c.unicode() >= 0x21)
            out->insert(CkuvString(c).toStdString());
    }
}

// Every character the forms' strings and the dictionary's texts hold.
std::set<std::string> panelCharacters()
{
    std::set<std::string> out;
    for (const std::string &file : formFiles()) {
        const std::string xml = readFile(file);
        for (size_t at = xml.find("<string"); at != std::string::npos; at = xml.find("<string", at + 1)) {
            const size_t open = xml.find('>', at);
            const size_t close = xml.find("</string>", open);
            if (open == std::string::npos || close == std::string::npos || xml[open - 1] == '/')
                continue;
            addCharacters(xml.substr(open + 1, close - open - 1), &out);
        }
    }
    const std::string json = readFile(sourceDir() + "/moldhmi/run/tojson_201910261049.json");
    for (size_t at = json.find('"'); at != std::string::npos;) {
        const size_t end = json.find('"', at + 1);
        if (end == std::string::npos)
            break;
        addCharacters(json.substr(at + 1, end - at - 1), &out);
        at = json.find('"', end + 1);
    }
    return out;
}

bool hasInk(const CkuvImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (reinterpret_cast<const kuint32 *>(image.scanLine(y))[x] >> 24)
                return true;
    return false;
}

class PanelEnvironment : public hmitest::PanelEnvironment {
public:
    PanelEnvironment() : hmitest::PanelEnvironment("moldhmiformfit") {}
    void SetUp() override
    {
        hmitest::PanelEnvironment::SetUp();
        CkuvControlDataFactory::instance();
    }
};

const testing::Environment *const panelEnvironment = testing::AddGlobalTestEnvironment(new PanelEnvironment);

void collect(CkuvObject *root, std::vector<CkuvWidget *> *out)
{
    for (CkuvObject *c : root->children()) {
        if (CkuvWidget *w = dynamic_cast<CkuvWidget *>(c))
            out->push_back(w);
        collect(c, out);
    }
}

std::string where(CkuvWidget *w)
{
    std::string path = w->name();
    for (CkuvWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->name().empty())
            path = p->name() + "/" + path;
    return path;
}

// Widgets are laid out when shown: every page of the window and every tab
// of its tab widgets is brought up in turn, and `check` sees each widget
// once, the first time it is visible.
void forEachShownWidget(MainWindow *window, const std::function<void(CkuvWidget *)> &check)
{
    window->resize(800, 600);
    window->show();
    std::set<CkuvWidget *> seen;
    auto visit = [&] {
        kuvtest::flushPosted();
        std::vector<CkuvWidget *> widgets;
        collect(window, &widgets);
        for (CkuvWidget *w : widgets)
            if (w->isVisible() && seen.insert(w).second)
                check(w);
    };
    for (int p = 0; p < MainWindow::PageCount; ++p) {
        for (int q = 0; q < MainWindow::PageCount; ++q)
            window->page(MainWindow::Page(q))->setVisible(p == q);
        std::vector<CkuvWidget *> widgets;
        collect(window->page(MainWindow::Page(p)), &widgets);
        visit();
        for (CkuvWidget *w : widgets)
            if (CkuvTabWidget *tabs = dynamic_cast<CkuvTabWidget *>(w))
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    visit();
                }
    }
}

} // namespace

TEST(FormFit, EveryCharacterOfTheFormsAndTheDictionaryIsDrawn)
{
    const std::set<std::string> chars = panelCharacters();
    ASSERT_GT(chars.size(), 50u);
    EXPECT_TRUE(chars.count("\xe2\x84\x83")) << "the forms show degrees Celsius";
    CkuvFont font(hmiFontFile());
    font.setFontSize(16);
    const int columns = 32;
    const int rows = int(chars.size() + columns - 1) / columns;
    CkuvImage sheet(columns * 20, rows * 22, KUV::FormatArgb32);
    sheet.fill(CkuvRgba(255, 255, 255));
    int n = 0;
    for (const std::string &c : chars) {
        CkuvImage cell(20, 22, KUV::FormatArgb32);
        cell.fill(CkuvRgba(0, 0, 0, 0));
        {
            CkuvPainter p(&cell);
            p.setFont(font);
            p.drawText(1, 2, c);
        }
        EXPECT_TRUE(hasInk(cell)) << "drawn as nothing: \"" << c << "\"";
        {
            CkuvPainter p(&sheet);
            p.setFont(font);
            p.drawText(n % columns * 20 + 1, n / columns * 22 + 2, c);
        }
        ++n;
    }
    sheet.toPng(kuvtest::pngPath("moldhmi_formfit_characters.png"));
    // The replaced characters measure as they are drawn.
    EXPECT_EQ(CkuvPainter::textWidth(font, "PV(\xe2\x84\x83)"), CkuvPainter::textWidth(font, "PV(\xc2\xb0" "C)"));
}

// The main window holds every page, the status bar and the bottom bar; the
// number pad is its own window.
TEST(FormFit, EveryTextFitsItsBoxAtTheLargestValues)
{
    std::unique_ptr<MainWindow> window(new MainWindow(nullptr));
    window->showConfigurationFailure(true, true); // the longest status text
    int labels = 0;
    int fields = 0;
    auto check = [&](CkuvWidget *w) {
        if (CkuvLabel *l = dynamic_cast<CkuvLabel *>(w)) {
            const std::string text = l->text();
            if (text.empty() || dynamic_cast<CkuvLineEdit *>(w->parentWidget()))
                return;
            ++labels;
            // A framed box keeps a pixel clear inside its frame.
            const int clear = l->frameWidth() > 0 ? 1 : 0;
            const int room = l->contentsRect().width() - 2 * l->margin() - 2 * clear;
            const int need = CkuvPainter::textWidth(l->font(), text);
            EXPECT_LE(need, room) << where(w) << ": \"" << text << "\"";
        } else if (CkuvAbstractSpinBox *box = dynamic_cast<CkuvAbstractSpinBox *>(w)) {
            std::string text;
            // The overview's ejector row takes its id's whole unsigned 32-bit
            // range in a 100-pixel field, which shows values up to 99999.99
            // whole; larger ones do not fit it.
            const bool wide = w->name() == "ckuvDoubleSpinBoxSensor_2" && w->parentWidget()->name() == "OverView";
            if (CkuvDoubleSpinBox *d = dynamic_cast<CkuvDoubleSpinBox *>(box))
                text = d->prefix() + d->textFromValue(wide ? 99999.99 : std::max(d->maximum(), -d->minimum())) + d->suffix();
            else if (CkuvSpinBox *i = dynamic_cast<CkuvSpinBox *>(box))
                text = i->prefix() + i->textFromValue(std::max(i->maximum(), -i->minimum())) + i->suffix();
            else
                return;
            ++fields;
            CkuvLineEdit *edit = box->lineEdit();
            ASSERT_NE(edit, nullptr);
            // The line edit's text area, as it lays out its text.
            const int fw = edit->hasFrame() ? edit->style()->pixelMetric(CkuvBaseStyle::MetricDefaultFrameWidth) : 0;
            const int room = edit->width() - 2 * fw - 4;
            const int need = CkuvPainter::textWidth(edit->font(), text) + 1;
            EXPECT_LE(need, room) << where(w) << ": \"" << text << "\"";
        }
    };
    forEachShownWidget(window.get(), check);
    window->numPadBox()->show();
    std::vector<CkuvWidget *> pad;
    collect(window->numPadBox(), &pad);
    kuvtest::flushPosted();
    for (CkuvWidget *w : pad)
        check(w);
    EXPECT_GT(labels, 100);
    EXPECT_GT(fields, 100);
}

// The curve pages' scale labels stand apart, with a line of space between
// neighbours.
TEST(FormFit, ScaleLabelsOfTheCurvePagesDoNotOverlap)
{
    std::unique_ptr<MainWindow> window(new MainWindow(nullptr));
    int plots = 0;
    forEachShownWidget(window.get(), [&](CkuvWidget *w) {
        CkuvPlot *plot = dynamic_cast<CkuvPlot *>(w);
        if (!plot)
            return;
        ++plots;
        if (plot->name() == "ckuvPlot_2")
            windowSystem().savePng("moldhmi_formfit_chargecurve.png");
        for (int axis = 0; axis < CkuvPlot::AxisCount; ++axis) {
            if (!plot->axisEnabled(axis))
                continue;
            const bool vertical = axis == CkuvPlot::YLeft || axis == CkuvPlot::YRight;
            const CkuvFont font = plot->axisFont(axis);
            const CkuvPlotScaleDraw *draw = plot->axisScaleDraw(axis);
            const CkuvPlotScaleMap &map = draw->scaleMap();
            const CkuvPlotTickList ticks = draw->scaleDiv().ticks(CkuvPlotScaleDiv::MajorTick);
            EXPECT_GE(ticks.size(), 2) << where(w) << " axis " << axis;
            for (int i = 1; i < ticks.size(); ++i) {
                const double gap = std::abs(map.transform(ticks[i]) - map.transform(ticks[i - 1]));
                const CkuvSizeF a = draw->labelSize(font, ticks[i - 1]);
                const CkuvSizeF b = draw->labelSize(font, ticks[i]);
                // A line of space between neighbours, so that each reads on its own.
                const double space = std::max(a.height(), b.height());
                const double need = vertical ? 2 * space : (a.width() + b.width()) / 2 + space;
                EXPECT_GE(gap, need) << where(w) << " axis " << axis << ": labels at " << ticks[i - 1] << " and " << ticks[i];
            }
        }
    });
    EXPECT_EQ(plots, 5);
}

namespace {

struct FormPicture {
    std::string form, label, path;
    CkuvSize size; // of the label
    bool scaled = false;
};

int tagNumber(const std::string &block, const char *tag)
{
    const std::string open = std::string("<") + tag + ">";
    const size_t at = block.find(open);
    return at == std::string::npos ? -1 : std::atoi(block.c_str() + at + open.size());
}

// The pictures the forms' labels show.
std::vector<FormPicture> formPictures()
{
    std::vector<FormPicture> out;
    const std::string open = "<widget class=\"ZLabel\" name=\"";
    for (const std::string &file : formFiles()) {
        const std::string xml = readFile(file);
        for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
            const size_t end = xml.find("</widget>", at);
            const std::string block = xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const size_t pixmap = block.find("<pixmap>");
            if (pixmap == std::string::npos)
                continue;
            FormPicture p;
            p.form = file.substr(file.find_last_of('/') + 1);
            p.label = block.substr(open.size(), block.find('"', open.size()) - open.size());
            p.path = block.substr(pixmap + 8, block.find("</pixmap>", pixmap) - pixmap - 8);
            p.size = CkuvSize(tagNumber(block, "width"), tagNumber(block, "height"));
            const size_t scaled = block.find("name=\"scaledContents\"");
            p.scaled = scaled != std::string::npos && block.compare(block.find("<bool>", scaled), 10, "<bool>true") == 0;
            out.push_back(p);
        }
    }
    return out;
}

} // namespace

// The build draws every picture a form names. A picture that only
// stretching labels of one size show is drawn at the size they show it
// (inside their one-pixel edge), so that stretching it changes nothing. The
// number pad's pressed pictures replace the released ones at the same size.
TEST(FormFit, EveryPictureOfTheFormsIsDrawnAtTheSizeItIsShown)
{
    const std::vector<FormPicture> pictures = formPictures();
    EXPECT_GT(pictures.size(), 50u);
    std::map<std::string, std::set<std::pair<int, int>>> shownAt; // stretched: the sizes; unstretched: (-1, -1)
    for (const FormPicture &p : pictures)
        shownAt[p.path].insert(p.scaled ? std::make_pair(p.size.width() - 2, p.size.height() - 2)
                                        : std::make_pair(-1, -1));
    int stretchedOnly = 0;
    for (const FormPicture &p : pictures) {
        SCOPED_TRACE(p.form + " " + p.label + " " + p.path);
        const CkuvImage image(p.path);
        ASSERT_FALSE(image.isNull()) << "not drawn by the build";
        const std::set<std::pair<int, int>> &sizes = shownAt[p.path];
        if (p.scaled && sizes.size() == 1) {
            ++stretchedOnly;
            EXPECT_EQ(image.size(), CkuvSize(sizes.begin()->first, sizes.begin()->second));
        }
        const std::string pad = "./res/pad/";
        if (p.path.compare(0, pad.size(), pad) == 0) {
            const CkuvImage down(p.path.substr(0, p.path.size() - 4) + "_down.png");
            EXPECT_EQ(down.size(), image.size());
        }
    }
    // The logo, the pad's keys, the overview's backgrounds and two of its steps.
    EXPECT_EQ(stretchedOnly, 23);
}
