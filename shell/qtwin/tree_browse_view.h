// The view a browse session shows in the main window: the tree view or the
// list view of shell/views over the items the engine handed over, switched
// at the user's will.
#pragma once

#include "shell/qtwin/main_window.h"

class EngineBrowseView : public BrowseView {
public:
    EngineBrowseView(CMainWindow &main, bool tree, void **items, uint32_t count);
    ~EngineBrowseView() override;
    bool IsTreeView() const override;
    // The program closes during the session: the control closes and the
    // session ends.
    void CloseBrowseView() override;
    // The control in place becomes the other kind (its own Tree View or List
    // View command); a control that cannot be made leaves the one shown.
    void SwitchView() override;
    // The control shown (tree or list), null once it ended the session.
    QWidget *control() const { return slot_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *MakeControl(bool tree, uint32_t kind);

    CMainWindow &main_;
    void **items_;
    uint32_t count_;
    QWidget *slot_ = nullptr;
    int session_ = 1;
};

// The main window's view factory for the programs.
BrowseView *MakeEngineBrowseView(CMainWindow &main, bool tree, void **items, uint32_t count);
