/*
 * Builds option dialogs from templates and moves values between requests and widgets.
 * MakeOptionDialog picks the template and class; the constructor then creates the widgets, records
 * them by id in controls_, lays them out and fills them through SetValue. While the dialog runs,
 * OnButton puts picked files and folders into fields. Result reads the widgets back and is meant
 * for a dialog that has closed, because its ok flag comes from the dialog's result code.
 */
#include "shell/qt/option_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/qt/qt_text.h"
#include "shell/run/file_select.h"
#include "shell/run/run_model.h"

namespace {

constexpr auto q = &QtText;
constexpr auto s = &StdText;

// Either call returns an empty string when the user cancels, which OnButton takes as no choice.
QString default_choose_file(QWidget *parent, const FilePick &pick)
{
    QString filters = q(ToolkitNameFilters(pick.filter));
    if (pick.save)
        return QFileDialog::getSaveFileName(parent, pick.title, pick.initial, filters);
    return QFileDialog::getOpenFileName(parent, pick.title, pick.initial, filters);
}

QString default_choose_folder(QWidget *parent, const QString &title)
{
    return QFileDialog::getExistingDirectory(parent, title);
}

// The kinds that can share a row with a label before them; check boxes and buttons carry their own
// text.
bool is_field(TemplateKind k)
{
    return k == TemplateKind::Edit || k == TemplateKind::MultiLine || k == TemplateKind::DropList;
}

} // namespace

namespace pickers {
// OnButton picks files and folders only through these two variables, so assigning another function
// replaces the toolkit's dialogs. They must not be left empty, as calling an empty std::function
// throws.
std::function<QString(QWidget *, const FilePick &)> choose_file = default_choose_file;
std::function<QString(QWidget *, const QString &)> choose_folder = default_choose_folder;
}

std::string StyleSheetUrl(const std::string &path)
{
    return s(QString::fromLatin1(QUrl::fromLocalFile(q(path)).toEncoded()));
}

COptionTemplateDialog::COptionTemplateDialog(const DialogTemplate &templ, const DialogRequest &request,
                                             QWidget *parent)
    : QDialog(parent), request_(request)
{
    setObjectName(templ.name);
    setWindowTitle(templ.caption);
    setModal(true);
    QFontMetrics fm(font());
    // Template sizes count quarters of a character's width and eighths of its height. Multiplying
    // first keeps the precision: 200 units at 7 pixels give 200 * 7 / 4 = 350, while 7 / 4 alone
    // would round to 1.
    setMinimumSize(templ.width * fm.averageCharWidth() / 4, templ.height * fm.height() / 8);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);

    const auto &cs = templ.controls;
    // Runs parallel to the template's controls, OK and Cancel included, so one index serves both
    // in the layout passes below.
    std::vector<QWidget *> widgets;
    for (const TemplateControl &c : cs) {
        QWidget *w = nullptr;
        switch (c.kind) {
        case TemplateKind::Label: w = new QLabel(c.text, this); break;
        case TemplateKind::CheckBox: w = new QCheckBox(c.text, this); break;
        case TemplateKind::Edit: {
            auto *e = new QLineEdit(this);
            // The limit also cuts text set by the program, not just typing.
            e->setMaxLength(299);
            w = e;
            break;
        }
        case TemplateKind::MultiLine: w = new QPlainTextEdit(this); break;
        case TemplateKind::DropList: w = new QComboBox(this); break;
        case TemplateKind::Button: {
            auto *b = new QPushButton(c.text, this);
            b->setAutoDefault(false);
            int id = c.id;
            connect(b, &QPushButton::clicked, this, [this, id] { OnButton(id); });
            w = b;
            break;
        }
        case TemplateKind::Ok:
            w = buttons->addButton(QDialogButtonBox::Ok);
            connect(static_cast<QPushButton *>(w), &QPushButton::clicked, this, &QDialog::accept);
            break;
        case TemplateKind::Cancel:
            w = buttons->addButton(QDialogButtonBox::Cancel);
            connect(static_cast<QPushButton *>(w), &QPushButton::clicked, this, &QDialog::reject);
            break;
        }
        // Controls with id -1 get no entry, so Control() cannot find them and they take no value.
        if (c.id != -1) {
            w->setObjectName(QString::number(c.id));
            controls_[c.id] = w;
        }
        widgets.push_back(w);
    }
    // Rows in template order: a label right before a field, or the label a
    // field names as its buddy, shares the field's row.
    std::vector<bool> placed(cs.size(), false);
    // Marks what must not get a row of its own. Buddy labels are marked ahead of the layout pass,
    // since a label may come before the field that names it; a buddy of 0 means none.
    for (size_t i = 0; i < cs.size(); ++i) {
        const TemplateControl &c = cs[i];
        if (c.kind == TemplateKind::Ok || c.kind == TemplateKind::Cancel)
            placed[i] = true;
        if (c.buddy)
            for (size_t j = 0; j < cs.size(); ++j)
                if (cs[j].id == c.buddy)
                    placed[j] = true;
    }
    for (size_t i = 0; i < cs.size(); ++i) {
        const TemplateControl &c = cs[i];
        if (c.buddy && controls_.count(c.buddy)) {
            form->addRow(controls_[c.buddy], widgets[i]);
            continue;
        }
        if (placed[i])
            continue;
        // For a label followed by an edit field with no buddy, the label's turn adds the shared
        // row and marks the field, whose own turn is then skipped.
        if (c.kind == TemplateKind::Label && i + 1 < cs.size() && is_field(cs[i + 1].kind) &&
            !placed[i + 1]) {
            form->addRow(widgets[i], widgets[i + 1]);
            placed[i + 1] = true;
            continue;
        }
        form->addRow(widgets[i]);
    }
    layout->addWidget(buttons);
    // Waits until all widgets exist, because SetValue() also reaches the label belonging to a
    // field.
    for (const DialogControl &c : request_.controls)
        SetValue(c);
}

QWidget *COptionTemplateDialog::Control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void COptionTemplateDialog::SetValue(const DialogControl &c)
{
    QWidget *w = Control(c.id);
    // A request may name controls that the template lacks; they are ignored here and keep their
    // value in Result().
    if (!w)
        return;
    w->setEnabled(c.enabled);
    if (auto *b = qobject_cast<QCheckBox *>(w)) {
        b->setChecked(c.value == "1");
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(q(c.value));
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        QString text = q(c.value);
        // The text widget breaks lines with "\n" alone; Value() restores the "\r\n" form.
        text.replace("\r\n", "\n");
        m->setPlainText(text);
    } else if (auto *d = qobject_cast<QComboBox *>(w)) {
        d->clear();
        // A value that matches no choice selects the first one; among equal choices the last match
        // wins.
        int chosen = 0;
        for (size_t i = 0; i < c.choices.size(); ++i) {
            d->addItem(q(c.choices[i]));
            if (c.choices[i] == c.value)
                chosen = static_cast<int>(i);
        }
        d->setCurrentIndex(chosen);
    }
    // The template is found again by the object name given in the constructor, so that a field's
    // label is greyed or enabled along with it.
    for (const DialogTemplate &t : DialogTemplates())
        if (objectName() == t.name)
            for (const TemplateControl &tc : t.controls)
                if (tc.id == c.id && tc.buddy)
                    if (QWidget *label = Control(tc.buddy))
                        label->setEnabled(c.enabled);
}

std::string COptionTemplateDialog::Value(int id) const
{
    // A missing id gives null, which every qobject_cast passes on as null, so the result is an
    // empty string, as it is for labels and buttons.
    QWidget *w = Control(id);
    if (auto *b = qobject_cast<QCheckBox *>(w))
        return b->isChecked() ? "1" : "0";
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return s(e->text());
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        QString text = m->toPlainText();
        // Every line must end in "\r\n", the last one too: "a\nb" becomes "a\r\nb\r\n", while an
        // empty field stays empty.
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        text.replace("\n", "\r\n");
        return s(text);
    }
    if (auto *d = qobject_cast<QComboBox *>(w))
        return s(d->currentText());
    return std::string();
}

DialogResult COptionTemplateDialog::Result() const
{
    DialogResult r;
    r.ok = result() == QDialog::Accepted;
    // Starting from the request keeps choices and enabled flags. Values are read after Cancel as
    // well, so callers must look at ok.
    r.controls = request_.controls;
    for (DialogControl &c : r.controls)
        if (Control(c.id))
            c.value = Value(c.id);
    return r;
}

void COptionTemplateDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *p = parentWidget())
        move(p->geometry().center() - rect().center());
}

// Ties each picker button to the field it fills by fixed ids; other buttons do nothing. A
// cancelled pick leaves the field alone.
void COptionTemplateDialog::OnButton(int id)
{
    auto set_text = [this](int field_id, const std::string &text) {
        if (auto *e = qobject_cast<QLineEdit *>(Control(field_id)))
            e->setText(q(text));
        else if (auto *m = qobject_cast<QPlainTextEdit *>(Control(field_id))) {
            QString t = q(text);
            t.replace("\r\n", "\n");
            m->setPlainText(t);
        }
    };
    auto pick_existing = [this](const char *title) {
        FilePick pick;
        pick.title = title;
        pick.filter = request_.filter;
        QString path = pickers::choose_file(this, pick);
        // A name that is not an existing regular file counts as no choice, just like Cancel.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return std::string();
        return s(QFileInfo(path).absoluteFilePath());
    };
    switch (id) {
    case 5042: {   // the database of "-g[name]"
        std::string path = pick_existing("File Selection");
        if (!path.empty())
            set_text(5041, DatabaseNameOfPath(path));
        break;
    }
    case 5512: {   // a style sheet
        std::string path = pick_existing("File Selection");
        if (!path.empty())
            set_text(Control(5510) ? 5510 : 5511, StyleSheetUrl(path));
        break;
    }
    case 5092: {   // an include folder
        QString folder = pickers::choose_folder(this, "Include Path");
        // The folder is added to the lines already there, read back through Value() so that
        // unsaved typing is kept.
        if (!folder.isEmpty())
            set_text(5091, AppendToLines(Value(5091), s(folder)));
        break;
    }
    case 5371: {   // a file to search
        std::string path = pick_existing("Filesearch Selection");
        if (!path.empty())
            set_text(5370, AppendToLines(Value(5370), path));
        break;
    }
    default: break;
    }
}

// Returns null for an unknown template or class, so callers must check. The class name is compared
// exactly.
COptionTemplateDialog *MakeOptionDialog(const DialogRequest &request, QWidget *parent)
{
    const DialogTemplate *t = FindDialogTemplate(request.template_name);
    if (!t)
        return nullptr;
    const std::string &c = request.dialog_class;
// Writing the name once keeps the compared string and the created class the same. A new dialog
// class needs a line below and a constructor taking template, request and parent.
#define MAKE(name) \
    if (c == #name) \
        return new name(*t, request, parent);
    MAKE(CSelect2Dialog)
    MAKE(CSelect3Dialog)
    MAKE(CTextInputDialog)
    MAKE(CTextInputSelectDialog)
    MAKE(CTextInputSelectDialog1)
    MAKE(CTextInputSelectDialogText2)
    MAKE(CTextInputSelectDialog2)
    MAKE(CNumberInputDialog)
    MAKE(CNumberInputSelectDialog)
    MAKE(CComboNumber1Dialog)
    MAKE(CComboText2Dialog)
    MAKE(CBox1Dialog)
    MAKE(CBox2Dialog)
    MAKE(CBox3Dialog)
    MAKE(CBox4Dialog)
    MAKE(CBSizesDialog)
    MAKE(CLimitsDialog)
#undef MAKE
    return nullptr;
}
