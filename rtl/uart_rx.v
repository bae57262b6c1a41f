// UART receiver: 8 data bits, least significant first, no parity, one stop bit; drops a byte whose stop bit is low.
`default_nettype none

module uart_rx #(
    parameter integer CLKS_PER_BIT = 104  // clock periods per bit; at least 2
) (
    input  wire       clk,
    input  wire       line,    // the receive line, already synchronised to clk; idles high
    output reg  [7:0] data,    // the last byte received, valid while strobe is 1
    output reg        strobe   // one clock: data holds a new byte
);

    // Bit n is sampled SAMPLE_DELAY + n * CLKS_PER_BIT clocks after the first clock that sees its start bit.
    // The synchroniser delays that first look and every sample alike, so on the line sample n falls
    // SAMPLE_DELAY + n * CLKS_PER_BIT + u clocks after the falling edge, u in [0, 1) by the edge's phase.
    // 48.5 % of a bit, less half a clock for u, centres the samples in the windows that a host 3 % slower
    // or 3 % faster leaves them (at 4 clocks per bit no grid point serves both: there -5 % to +2.7 %).
    localparam integer SAMPLE_DELAY = (97 * CLKS_PER_BIT) / 200 < 1 ? 1 : (97 * CLKS_PER_BIT) / 200;
    localparam integer TIMER_WIDTH  = CLKS_PER_BIT > 2 ? $clog2(CLKS_PER_BIT) : 1;
    localparam [31:0] BIT_WAIT_CLOCKS   = CLKS_PER_BIT - 1;
    localparam [31:0] FIRST_WAIT_CLOCKS = SAMPLE_DELAY - 1;
    localparam [TIMER_WIDTH-1:0] BIT_WAIT   = BIT_WAIT_CLOCKS[TIMER_WIDTH-1:0];
    localparam [TIMER_WIDTH-1:0] FIRST_WAIT = FIRST_WAIT_CLOCKS[TIMER_WIDTH-1:0];

    localparam [1:0] IDLE      = 2'd0;
    localparam [1:0] RECEIVING = 2'd1;
    localparam [1:0] WAIT_HIGH = 2'd2;  // after a low stop bit: a break or noise, wait for the line to rise

    localparam [3:0] START_BIT = 4'd0;
    localparam [3:0] STOP_BIT  = 4'd9;

    reg [1:0]             state     = IDLE;
    reg [3:0]             bit_index = START_BIT;  // the bit the next sample is taken from
    reg [TIMER_WIDTH-1:0] timer     = {TIMER_WIDTH{1'b0}};  // clocks until that sample

    initial begin
        data   = 8'd0;
        strobe = 1'b0;
    end

    always @(posedge clk) begin
        strobe <= 1'b0;
        case (state)
            IDLE:
                if (!line) begin
                    state     <= RECEIVING;
                    bit_index <= START_BIT;
                    timer     <= FIRST_WAIT;
                end
            RECEIVING:
                if (timer != {TIMER_WIDTH{1'b0}}) begin
                    timer <= timer - 1'b1;
                end else begin
                    timer     <= BIT_WAIT;
                    bit_index <= bit_index + 1'b1;
                    if (bit_index == START_BIT) begin
                        if (line) state <= IDLE;  // too short for a start bit: a glitch
                    end else if (bit_index == STOP_BIT) begin
                        if (line) begin
                            strobe <= 1'b1;
                            state  <= IDLE;
                        end else begin
                            state <= WAIT_HIGH;
                        end
                    end else begin
                        data <= {line, data[7:1]};
                    end
                end
            default:
                if (line) state <= IDLE;
        endcase
    end

`ifdef FORMAL
`include "uart_rx_props.vh"
`endif

endmodule

`default_nettype wire
