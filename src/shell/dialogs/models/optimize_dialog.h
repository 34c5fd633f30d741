#pragma once

#include <string>

#include "shell/dialogs/dialog_items.h"

// The dialog before an interactive optimising run (template 227, command 32831): what the optimiser does
// with cutting moves and air cuts, the escape height, and which outputs are written, opened and named
// after the program. OK copies the choices into the settings in memory (the settings file is not written).

inline constexpr int kOptimizeTemplate = 227;

// The seven [Optimize] settings the dialog edits.
struct OptimizeChoices {
  int opt_cut = 1;
  int opt_aircut = 1;
  float escape_height_mm = 3.0f;
  int cut_data = 0;
  int cut_data_name_auto = 0;
  int opt_nc = 2;
  int opt_nc_name_auto = 0;
};

class OptimizeDialog : public DialogLogic {
 public:
  // settings: what OK writes; nc_path: the program whose outputs are named.
  OptimizeDialog(OptimizeChoices* settings, std::string nc_path);

  int template_id() const override { return kOptimizeTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

  const OptimizeChoices& working() const { return copy_; }

 private:
  void show_names(DialogItems& items) const;
  void enable(DialogItems& items) const;
  void check_radios(DialogItems& items) const;

  OptimizeChoices* settings_;
  OptimizeChoices copy_;
  std::string nc_path_;
};

// The settings' choices and back.
OptimizeChoices optimize_choices_from_settings();
void optimize_choices_to_settings(const OptimizeChoices& c);

// Shows the dialog for the selected program; true when it closed with OK (GO).
bool optimize_dialog_run(const std::string& nc_path);
