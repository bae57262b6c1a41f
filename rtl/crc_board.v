// The FPGA board: CRC engine behind a serial line with RTS/CTS (115,200 baud 8N1 from a 12 MHz clock by default).
`default_nettype none

module crc_board #(
    parameter integer CLKS_PER_BIT = 104  // clock periods per bit: 12 MHz / 115,200 baud; at least 2
) (
    input  wire clk,
    input  wire rx,     // from the host, idles high
    output wire tx,     // to the host, idles high
    output wire cts_n,  // low: the host may send
    input  wire rts_n   // low: the host takes bytes
);

    // The engine has no initial values: reset it on the first clock after configuration, when every other
    // flip-flop takes its initial value.
    reg engine_reset = 1'b1;
    always @(posedge clk) engine_reset <= 1'b0;

    wire line;
    wire host_busy;
    sync_input #(.IDLE(1'b1)) rx_sync (.clk(clk), .pin(rx), .value(line));
    sync_input #(.IDLE(1'b1)) rts_sync (.clk(clk), .pin(rts_n), .value(host_busy));

    wire [7:0] rx_data;
    wire       rx_strobe;
    uart_rx #(.CLKS_PER_BIT(CLKS_PER_BIT)) receiver (
        .clk(clk), .line(line), .data(rx_data), .strobe(rx_strobe)
    );

    wire break_ended;
    line_break #(.CLKS_PER_BIT(CLKS_PER_BIT)) break_detector (
        .clk(clk), .line(line), .ended(break_ended)
    );

    wire [31:0] poly;
    wire [31:0] init;
    wire [7:0]  engine_data;
    wire        engine_valid;
    wire        engine_load;
    wire        engine_ready;
    wire [31:0] engine_crc;
    wire        tx_busy;
    wire        tx_start;
    wire [7:0]  tx_data;
    wire        answering;
    crc_framer framer (
        .clk(clk),
        .rx_data(rx_data), .rx_strobe(rx_strobe), .break_ended(break_ended),
        .poly(poly), .init(init), .engine_data(engine_data),
        .engine_valid(engine_valid), .engine_load(engine_load),
        .engine_ready(engine_ready), .engine_crc(engine_crc),
        .host_ready(!host_busy), .tx_busy(tx_busy), .tx_start(tx_start), .tx_data(tx_data),
        .answering(answering)
    );

    crc32_sync8 engine (
        .rst(engine_reset), .clk(clk), .poly(poly), .init(init), .data(engine_data),
        .valid(engine_valid), .load(engine_load), .crc(engine_crc), .ready(engine_ready)
    );

    uart_tx #(.CLKS_PER_BIT(CLKS_PER_BIT)) transmitter (
        .clk(clk), .start(tx_start), .data(tx_data), .busy(tx_busy), .line(tx)
    );

    // While the result goes out, bytes from the host would be dropped.
    assign cts_n = answering;

`ifdef FORMAL
`include "crc_board_props.vh"
`endif

endmodule

`default_nettype wire
