// Break detector: the receive line held low for at least 20 bit times, however long, then released.
`default_nettype none

module line_break #(
    parameter integer CLKS_PER_BIT = 104
) (
    input  wire clk,
    input  wire line,   // the receive line, already synchronised to clk
    output reg  ended   // one clock: the line rose after a break
);

    // The longest low run of real data is 9 bit times (a zero byte's start and data bits).
    localparam integer LIMIT       = 20 * CLKS_PER_BIT;
    localparam integer COUNT_WIDTH = $clog2(LIMIT + 1);
    localparam [31:0] LIMIT_CLOCKS = LIMIT;
    localparam [COUNT_WIDTH-1:0] BREAK_CLOCKS = LIMIT_CLOCKS[COUNT_WIDTH-1:0];

    reg [COUNT_WIDTH-1:0] low_clocks = {COUNT_WIDTH{1'b0}};  // clocks the line has been low, up to LIMIT

    initial ended = 1'b0;

    always @(posedge clk) begin
        ended <= line && low_clocks == BREAK_CLOCKS;
        if (line) begin
            low_clocks <= {COUNT_WIDTH{1'b0}};
        end else if (low_clocks != BREAK_CLOCKS) begin
            low_clocks <= low_clocks + 1'b1;
        end
    end

`ifdef FORMAL
`include "line_break_props.vh"
`endif

endmodule

`default_nettype wire
