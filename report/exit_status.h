// The exit statuses a script can check, and what each says of the run.
#ifndef REPORT_EXIT_STATUS_H_
#define REPORT_EXIT_STATUS_H_

constexpr int status_agreement = 0;       // every stage gave its results and those that must agree do
constexpr int status_no_result = 1;       // a computation of the reference or FPGA stage gave no result
constexpr int status_data_changed = 1;    // the data file changed during the run: no stage blamed, nothing compared
constexpr int status_mismatch = 2;        // stages that must agree do not (this wins over no_result)
constexpr int status_output_failed = 3;   // standard output could not be written, in a run that was otherwise 0
// The run never started as asked: a bad runtime option or plusarg, or a trace that cannot be made or written (a
// failed write ends the model stage). Nothing compared. 4, the first free: 2, a shell's usage status, is taken.
constexpr int status_not_started = 4;
// The model stage could not open the data file: -1, which Windows shows as ERRORLEVEL -1 and a POSIX shell as 255.
constexpr int status_no_data_file = -1;

#endif  // REPORT_EXIT_STATUS_H_
