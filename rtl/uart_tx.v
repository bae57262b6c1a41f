// UART transmitter: sends a byte as start bit, 8 data bits least significant first, stop bit.
`default_nettype none

module uart_tx #(
    parameter integer CLKS_PER_BIT = 104  // clock periods per bit; at least 2
) (
    input  wire       clk,
    input  wire       start,  // while idle: send data
    input  wire [7:0] data,
    output wire       busy,   // a frame is on the line, stop bit included
    output reg        line    // the transmit line; idles high
);

    localparam integer TIMER_WIDTH = CLKS_PER_BIT > 2 ? $clog2(CLKS_PER_BIT) : 1;
    localparam [31:0] BIT_WAIT_CLOCKS = CLKS_PER_BIT - 1;
    localparam [TIMER_WIDTH-1:0] BIT_WAIT = BIT_WAIT_CLOCKS[TIMER_WIDTH-1:0];
    localparam [3:0] FRAME_BITS = 4'd10;

    reg [3:0]             bits_left = 4'd0;  // bits of the frame not yet finished, the one on the line among them
    reg [TIMER_WIDTH-1:0] timer     = {TIMER_WIDTH{1'b0}};  // clocks left of the bit on the line, less one
    reg [7:0]             pending   = 8'd0;  // data bits still to go, next one in bit 0; ones behind them

    initial line = 1'b1;

    always @(posedge clk) begin
        if (bits_left == 4'd0) begin
            if (start) begin
                line      <= 1'b0;
                pending   <= data;
                bits_left <= FRAME_BITS;
                timer     <= BIT_WAIT;
            end
        end else if (timer != {TIMER_WIDTH{1'b0}}) begin
            timer <= timer - 1'b1;
        end else begin
            // The ones shifted in behind the data make the stop bit and the idle line after it.
            line      <= pending[0];
            pending   <= {1'b1, pending[7:1]};
            bits_left <= bits_left - 1'b1;
            timer     <= BIT_WAIT;
        end
    end

    assign busy = bits_left != 4'd0;

`ifdef FORMAL
`include "uart_tx_props.vh"
`endif

endmodule

`default_nettype wire
