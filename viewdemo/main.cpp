// The item-view demonstration: a tree view over a common item model of
// five classes with twenty pupils each, sorted by score. The command line
// is not read.

#include "kernel/text/kuvstringlist.h"
#include "kernel/tools/kuvfont.h"
#include "window/kuvapplication.h"
#include "window/views/kuvcommonitemmodel.h"
#include "window/views/kuvheaderview.h"
#include "window/views/kuvtreeview.h"

#include <string>
#include <vector>

using namespace Zarvik;

struct _student {
    std::string name;
    int score;
};

struct _class {
    std::string name;
    std::vector<_student *> pupils;
};

int main(int, char **)
{
    // Constructed before the font and the widgets that depend on it, and as a local of main it is
    // destroyed only after the explicit delete of top below.
    CkuvApplication app(0, nullptr);
    CkuvFont font(std::string("/usr/local/fonts/hwxs.ttf"));
    font.setFontSize(24);
    CkuvApplication::setFont(font, nullptr);
    CkuvWidget *top = new CkuvWidget(nullptr, 0);
    top->resize(800, 600);

    // The records live until the process ends, as the demonstration's data.
    std::vector<_class *> classes;
    for (int c = 0; c < 5; ++c) {
        _class *k = new _class{"class" + std::to_string(c), {}};
        // Scores run from 0 to 90 in tens and repeat after ten pupils, so each score occurs twice
        // in a class: name9 and name19 both get 90.
        for (int j = 0; j < 20; ++j)
            k->pupils.push_back(new _student{"name" + std::to_string(j), (j % 10) * 10});
        classes.push_back(k);
    }

    CkuvTreeView *view = new CkuvTreeView(top);
    view->header()->setDefaultSectionSize(180);
    view->header()->setDefaultAlignment(0x84);
    // The sortByColumn(1) call below names only a column, so the descending direction is set here
    // beforehand.
    view->header()->setSortIndicator(0, KUV::DescendingOrder);
    CkuvCommonItemModel *model = new CkuvCommonItemModel(view);
    CkuvStringList labels;
    labels.append(CkuvString::fromUtf8("班级/姓名"));
    labels.append(CkuvString::fromUtf8("成绩"));
    model->setHorizontalHeaderLabels(labels);
    for (_class *k : classes) {
        CkuvCommonItem *row = new CkuvCommonItem(k->name);
        // A class row has a single item and so no score cell, while each pupil row below it has
        // two, name and score. The row pointer stays in use after the append to take the pupils.
        model->appendRow(CkuvList<CkuvCommonItem *>{row});
        // Scores are stored as decimal text. For 0 to 90 in tens, text order and numeric order
        // agree; a score of 100 would break that, as "100" sorts before "20" as text.
        for (_student *s : k->pupils)
            row->insertRow(row->rowCount(), CkuvList<CkuvCommonItem *>{new CkuvCommonItem(s->name),
                                                                       new CkuvCommonItem(CkuvString::number(s->score, 10).toStdString())});
    }
    view->setGeometry(CkuvRect(10, 10, 600, 400));
    view->setModel(model);
    // Sorting comes after setModel because it acts on the rows of the view's model, which are
    // complete by then.
    view->sortByColumn(1);

    top->setVisible(true);
    const int code = CkuvApplication::exec();
    // The widgets go first, once the event loop has returned, and the records that filled the
    // model are freed after them.
    delete top;
    for (_class *k : classes) {
        for (_student *s : k->pupils)
            delete s;
        delete k;
    }
    return code;
}
