// The view a browse session shows in the main window: the tree view of
// shell/views over the items the engine handed over.
#pragma once
#include <QPointer>

#include "shell/qtwin/main_window.h"

class TreeBrowseView : public BrowseView {
public:
    TreeBrowseView(CMainWindow &main, void **items, uint32_t count);
    ~TreeBrowseView() override;
    bool IsTreeView() const override { return true; }
    // The program closes during the session: the session ends.
    void CloseBrowseView() override;
    // There is no list view to become yet: the tree stays.
    void SwitchView() override {}
    QWidget *tree() const { return tree_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CMainWindow &main_;
    QPointer<QWidget> tree_;
    QWidget *slot_ = nullptr;
    int tree_session_ = 1;
};

// The main window's view factory for the programs: a tree view for a tree
// session; none for a list session (the session then ends at once).
BrowseView *MakeEngineBrowseView(CMainWindow &main, bool tree, void **items, uint32_t count);
