#pragma once

// Registers the workpiece file commands (32784, 32850, 32785 load; 32786 save; 32851 basic model; 32895
// merge) with the dispatcher. A load sent with parameter 1 is the batch driver's load of the /D name; a
// save's parameter is the command-line kind (0 interactive); a merge's is the command-line mode (0
// interactive).
void commands_work_files_register();
